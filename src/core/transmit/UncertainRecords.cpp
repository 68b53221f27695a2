/*
 * Keeps one user file's uncertain record ids in a map, backed by a text file that takes the
 * journal's path with the extension ".uncertain". The constructor reads the file; add, remove and
 * take change only memory; save() rewrites the whole file, or deletes it when the map is empty.
 */
#include "transmit/UncertainRecords.h"

#include "app/AtomicFile.h"
#include "transmit/RunJournal.h"

#include <charconv>
#include <fstream>
#include <string>

namespace corvane::transmit {

namespace fs = std::filesystem;

namespace {

// Owner read and write only.
constexpr unsigned kPrivateFile = 0600;

} // namespace

UncertainRecords::UncertainRecords(const fs::path& stateFolder, const fs::path& userFile)
    : m_path(fs::path(RunJournal::pathFor(stateFolder, userFile)).replace_extension(".uncertain")) {
    // A missing file leaves the stream failed, so the loop reads no lines.
    std::ifstream in(m_path);
    // One line per record: "<id> <seconds since the epoch>".
    for (std::string line; std::getline(in, line);) {
        const std::size_t blank = line.find(' ');
        int id = 0;
        long long seconds = 0;
        const char* begin = line.data();
        const char* end = begin + line.size();
        // Lines without a blank, or with an id or seconds that are not numbers, are skipped. A
        // later line with the same id overwrites the earlier one.
        if (blank == std::string::npos || std::from_chars(begin, begin + blank, id).ec != std::errc() ||
            std::from_chars(begin + blank + 1, end, seconds).ec != std::errc())
            continue;
        m_entries[id] = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    }
}

std::set<int> UncertainRecords::ids() const {
    std::set<int> out;
    for (const auto& entry : m_entries)
        out.insert(entry.first);
    return out;
}

void UncertainRecords::add(int recordId, std::chrono::system_clock::time_point when) {
    // emplace does not replace, so an id already listed keeps its earlier time.
    m_entries.emplace(recordId, when);
}

void UncertainRecords::remove(int recordId) {
    m_entries.erase(recordId);
}

void UncertainRecords::take(const RunJournalContents& contents) {
    // Every record added by one call gets the same time; with no runs in the journal, the current
    // time is used.
    const auto when = contents.runs.empty() ? std::chrono::system_clock::now() : contents.runs.back().started;
    // Outcomes other than Uncertain, Sent and Failed leave an entry as it is.
    for (const auto& [id, outcome] : contents.outcomes) {
        if (outcome == JournalOutcome::Uncertain)
            add(id, when);
        else if (outcome == JournalOutcome::Sent || outcome == JournalOutcome::Failed)
            remove(id);
    }
}

std::error_code UncertainRecords::save() const {
    if (m_entries.empty()) {
        std::error_code ec;
        fs::remove(m_path, ec);
        // The error from the removal, if any, is returned.
        return ec;
    }
    std::string text;
    for (const auto& [id, when] : m_entries)
        text += std::to_string(id) + " " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count()) +
                "\n";
    // The whole list goes out in one atomic write.
    return app::writeFileAtomically(m_path, text, kPrivateFile);
}

} // namespace corvane::transmit
