#pragma once
// What a run journal holds, read back: the runs it saw and the last word on each record.

#include "transmit/MailResult.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::transmit {

/// The last word a journal has on one record.
enum class JournalOutcome {
    Sent,      ///< the server took the mail
    Failed,    ///< the mail was refused or could not go
    Deferred,  ///< refused for now, or stopped before the server had it; the record stays as it was
    Uncertain, ///< the final "." went out (or was about to) and no answer was recorded
};

/// One run that wrote into a journal: when it started, on which boot of the machine, and the working copy it
/// worked on.
struct JournalRun {
    std::chrono::system_clock::time_point started;
    std::string bootId; ///< the kernel's boot id while it ran
    std::filesystem::path workingCopy;
    std::uint64_t copyDevice = 0; ///< with copyInode: tells the run's copy from a later file of that name
    std::uint64_t copyInode = 0;
};

/// A journal read back. Intents are flushed to disk, ahead of their mails; the "dot" line of a mail (written
/// just before its final ".", not flushed) and its result are written as they happen. A record whose last
/// line is its dot is Uncertain. A record with only an intent never saw its final dot go out, as long as
/// the machine has not restarted since (what was written survives the death of the process); after a
/// restart, lines that were not flushed may be lost, so it is Uncertain then. A last line cut short (the
/// process died while writing it) is left out.
struct RunJournalContents {
    std::filesystem::path userFile;
    std::vector<JournalRun> runs;
    std::map<int, JournalOutcome> outcomes; ///< by record id

    [[nodiscard]] bool empty() const { return runs.empty() && outcomes.empty(); }
    [[nodiscard]] int count(JournalOutcome outcome) const;
    [[nodiscard]] std::vector<int> ids(JournalOutcome outcome) const;
};

/// What the journal says of a mail with `result`.
[[nodiscard]] JournalOutcome JournalOutcomeOf(MailResult result);

/// Reads the text of a journal on the boot `currentBootId`; lines it does not know are skipped.
[[nodiscard]] RunJournalContents ParseRunJournal(std::string_view text, std::string_view currentBootId);

/// The line that opens a run in a journal (ends with a line end).
[[nodiscard]] std::string JournalRunLine(const std::filesystem::path& userFile, const JournalRun& run);
/// The line of one record: "intent", "dot", or the outcome (ends with a line end).
[[nodiscard]] std::string JournalIntentLine(int recordId);
[[nodiscard]] std::string JournalDotLine(int recordId);
[[nodiscard]] std::string JournalOutcomeLine(int recordId, JournalOutcome outcome);

} // namespace corvane::transmit
