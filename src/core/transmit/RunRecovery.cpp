/*
 * Applies a journal that was read back to the open database, retires the journal once its results
 * are saved, builds the sentences the user sees about recovered runs, and settles uncertain
 * records on the user's answer. Results are written through record(), which raises
 * ResultNotRecorded when the database refuses one. RetireRunJournal saves uncertain records to the
 * file's UncertainRecords list before it removes leftover working copies and the journal, so if
 * the list cannot be saved, the journal stays in place.
 */
#include "transmit/RunRecovery.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "db/TDbData.h"
#include "transmit/ResultNotRecorded.h"
#include "transmit/SendPipeline.h"

#include <ctime>
#include <sys/stat.h>
#include <system_error>

namespace corvane::transmit {

namespace fs = std::filesystem;

namespace {

// Replaces the first occurrence of each %N, from the highest N down, so "%1" is not found inside
// "%10". Only one occurrence of each mark is filled: "%1 of %2" with {"3", "5"} gives "3 of 5".
std::string fill(std::string text, const std::vector<std::string>& values) {
    for (std::size_t i = values.size(); i > 0; --i) {
        const std::string mark = "%" + std::to_string(i);
        if (auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), values[i - 1]);
    }
    return text;
}

// Local time to the minute, as year-month-day hour:minute; the 64-byte buffer is more than that
// needs.
std::string localTime(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void record(db::TDbData& data, int id, MailResult result) {
    std::string why;
    if (data.SetSendStatus(id, static_cast<int>(result), why) == db::SendStatusWrite::Failed)
        throw ResultNotRecorded(id, why);
}

// A working copy of a run that has ended: in the state folder, and still the file the run made.
bool isLeftBehind(const JournalRun& run, const fs::path& stateFolder, const fs::path& inUse) {
    std::error_code ec;
    if (run.workingCopy.empty() || run.copyInode == 0 || run.workingCopy.parent_path() != stateFolder ||
        (!inUse.empty() && fs::equivalent(run.workingCopy, inUse, ec)))
        return false;
    struct stat now {};
    return ::stat(run.workingCopy.c_str(), &now) == 0 && now.st_dev == run.copyDevice &&
           now.st_ino == run.copyInode;
}

} // namespace

RecoveredRun ApplyRunJournal(db::TDbData& data, const RunJournalContents& contents) {
    RecoveredRun run;
    // With no run lines, started keeps its default value.
    if (!contents.runs.empty())
        run.started = contents.runs.front().started;
    // Deferred records are neither written nor counted; Uncertain ones are only counted.
    for (const auto& [id, outcome] : contents.outcomes) {
        switch (outcome) {
        case JournalOutcome::Sent:
            record(data, id, MailResult::Sent);
            ++run.sent;
            break;
        case JournalOutcome::Failed:
            record(data, id, MailResult::Failed);
            ++run.failed;
            break;
        case JournalOutcome::Uncertain:
            ++run.uncertain;
            break;
        case JournalOutcome::Deferred:
            break;
        }
    }
    return run;
}

bool RetireRunJournal(RunJournal& journal, const fs::path& stateFolder, const fs::path& inUse,
                      std::string& error) {
    const RunJournalContents contents = journal.contents();
    UncertainRecords uncertain(stateFolder, journal.userFile());
    uncertain.take(contents);
    // The list is saved first; on failure nothing is removed, so the journal still holds those
    // records.
    if (const std::error_code ec = uncertain.save()) {
        error = "cannot write " + uncertain.path().string() + ": " + ec.message();
        return false;
    }
    for (const JournalRun& run : contents.runs) {
        std::error_code ec;
        if (isLeftBehind(run, stateFolder, inUse))
            fs::remove(run.workingCopy, ec);
    }
    journal.remove();
    return true;
}

std::string RecoveredRunText(const RecoveredRun& run) {
    std::string text = fill(app::LoadResString(app::text::InterruptedRunRecovered),
                            {localTime(run.started), std::to_string(run.sent), std::to_string(run.failed)});
    // The uncertain sentence is added on its own line only when there is at least one uncertain
    // record.
    if (run.uncertain > 0)
        text += "\n" + UncertainRecordsText(run.uncertain);
    return text;
}

std::string UncertainRecordsText(int count) {
    return fill(app::LoadResString(app::text::UncertainRecordsKept), {std::to_string(count)});
}

void ResolveUncertain(const fs::path& stateFolder, const fs::path& userFile, db::TDbData& data,
                      const std::vector<int>& ids, UncertainDecision decision) {
    UncertainRecords uncertain(stateFolder, userFile);
    // The journal is flushed before the database is written, so if a database write raises, the
    // journal already holds Sent for these ids.
    if (decision == UncertainDecision::MarkAsSent) {
        RunJournal journal(stateFolder, userFile);
        journal.beginRun(data.WorkingPath(), std::chrono::system_clock::now());
        for (int id : ids)
            journal.result(id, JournalOutcome::Sent);
        journal.flush();
        for (int id : ids)
            record(data, id, MailResult::Sent);
    }
    // Under both decisions the ids leave the uncertain list; SendAgain does nothing else.
    for (int id : ids)
        uncertain.remove(id);
    if (const std::error_code ec = uncertain.save())
        throw std::system_error(ec, "cannot write " + uncertain.path().string());
}

} // namespace corvane::transmit
