#pragma once
// The run journal of one send on a user file (a project or a database): taken before the run, kept during
// it, retired or left at its end; and the file's uncertain records, which a run leaves out until the user
// decides on them. The window and corvane-cli hold their runs' journals through this class.

#include "db/TDbData.h"
#include "transmit/RunJournal.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace corvane::transmit {

/// Owned by whoever starts the run, for its length; the journal stays locked while the object lives.
class SendJournal {
public:
    /// The journal of `userFile` in the state folder `stateFolder`.
    SendJournal(std::filesystem::path stateFolder, std::filesystem::path userFile);

    /// Takes the journal of the file open in `data` and writes into `data` what an earlier run left there
    /// that could not be saved then. False with `error` set when another run holds the journal or it cannot
    /// be made: nothing may be sent then.
    bool open(db::TDbData& data, std::string& error);
    /// The records whose mail may have been delivered and that the user has not decided on.
    [[nodiscard]] const std::set<int>& uncertain() const { return m_uncertain; }
    /// Starts the run's part of the journal on `workingCopy`. Raises RunJournalError.
    [[nodiscard]] RunJournal& begin(const std::filesystem::path& workingCopy);
    /// The run has ended. `keepResults`: the results are to be written into the file, and `saved` says
    /// whether that was done; the journal is retired once the results are in the file, left for the next
    /// open when the save failed, and removed after a run whose results the user chose not to keep (unless
    /// it also holds an earlier run's results). `workingCopy` is the one still in use. Returns what the user
    /// should be told (empty: nothing); never raises.
    [[nodiscard]] std::string finish(bool keepResults, bool saved, const std::filesystem::path& workingCopy);

private:
    std::filesystem::path m_state;
    std::filesystem::path m_file;
    std::unique_ptr<RunJournal> m_journal;
    std::set<int> m_uncertain;
    bool m_holdsEarlierResults = false;
};

} // namespace corvane::transmit
