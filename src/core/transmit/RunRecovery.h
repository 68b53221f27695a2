#pragma once
// What happens to a run journal when its user file is opened, saved or sent again: its results go into the
// database, its open questions into the list of uncertain records, and the journal goes once the results
// are in the saved file. The window and corvane-cli call the same functions at their open, save and send.

#include "transmit/RunJournal.h"
#include "transmit/UncertainRecords.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::db {
class TDbData;
}

namespace corvane::transmit {

/// What a journal gave when it was applied.
struct RecoveredRun {
    std::chrono::system_clock::time_point started; ///< the first run of the journal
    int sent = 0;
    int failed = 0;
    int uncertain = 0;
};

/// Writes the journal's results into the open database `data` (a working copy of the journal's user file):
/// sent and failed records get that send result; deferred and uncertain records keep theirs. Raises
/// ResultNotRecorded when a result cannot be written.
RecoveredRun ApplyRunJournal(db::TDbData& data, const RunJournalContents& contents);

/// Once the journal's results are in the saved user file: its uncertain records are kept in the list of
/// the file (UncertainRecords), the working copies of its runs are removed (not `inUse`, and only when the
/// file there is still the run's own), and the journal is deleted. False with `error` when the list cannot
/// be written: the journal then stays. Raises RunJournalError when the journal cannot be deleted.
bool RetireRunJournal(RunJournal& journal, const std::filesystem::path& stateFolder,
                      const std::filesystem::path& inUse, std::string& error);

/// "The results of an interrupted run on DATE were recovered: N sent, M failed.", and the uncertain
/// records' sentence when there are any.
[[nodiscard]] std::string RecoveredRunText(const RecoveredRun& run);
/// The sentence for `count` records whose mail may have been delivered.
[[nodiscard]] std::string UncertainRecordsText(int count);

/// The user's answer for uncertain records.
enum class UncertainDecision {
    SendAgain, ///< back to the send result they had: sent again by a mode that picks them
    MarkAsSent ///< recorded as sent
};

/// Settles uncertain records `ids` of `userFile`, open in `data`. MarkAsSent writes the result into `data`
/// and into the file's journal (flushed to disk; it is retired with the next save). Raises RunJournalError
/// or ResultNotRecorded; std::system_error when the list cannot be written.
void ResolveUncertain(const std::filesystem::path& stateFolder, const std::filesystem::path& userFile,
                      db::TDbData& data, const std::vector<int>& ids, UncertainDecision decision);

} // namespace corvane::transmit
