#pragma once
// The records of one user file whose last mail may have been delivered or not: the final "." went out and
// no answer came. They stay out of every send until the user decides, also after the journal that found
// them is gone.

#include "transmit/RunJournalContents.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace corvane::transmit {

/// The open decisions of one user file, kept in a small file of the state folder beside its journal. Loaded
/// in the constructor (a missing or unreadable file holds none); changes stay in the object until save().
class UncertainRecords {
public:
    UncertainRecords(const std::filesystem::path& stateFolder, const std::filesystem::path& userFile);

    /// Record id -> when its mail went out.
    [[nodiscard]] const std::map<int, std::chrono::system_clock::time_point>& entries() const {
        return m_entries;
    }
    [[nodiscard]] std::set<int> ids() const;
    [[nodiscard]] bool empty() const { return m_entries.empty(); }

    void add(int recordId, std::chrono::system_clock::time_point when);
    void remove(int recordId);
    /// Takes in what a journal found: its uncertain records are added (dated with its last run's start),
    /// those it has a definite result for (sent or failed) are decided and leave.
    void take(const RunJournalContents& contents);
    /// Writes the list atomically (the file is removed when the list is empty).
    [[nodiscard]] std::error_code save() const;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::map<int, std::chrono::system_clock::time_point> m_entries;
};

} // namespace corvane::transmit
