#pragma once
// One transmission on its own thread: connect, then for each record merge, build, send and record the
// result, with batches and pauses, one automatic retry after reconnecting, and the user's error policy.
// Mails the server deferred are tried again at the end of the run.

#include "compose/ComposeCache.h"
#include "compose/MessageInput.h"
#include "merge/MergeRecordSet.h"
#include "transmit/DeferredQueue.h"
#include "transmit/PreparedMail.h"
#include "transmit/RunJournalContents.h"
#include "transmit/RunSummary.h"
#include "transmit/SendPipeline.h"
#include "transmit/SendRequest.h"
#include "transmit/SmtpSession.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace corvane::db {
class TDbData;
}

namespace corvane::transmit {

class JournalIntents;
class RunJournal;

/// A transmission. Owns its SMTP session; reads `records` (which must not change while it runs) and writes
/// each database-mode result through TDbData::SetSendStatus; a result that cannot be written stops the run
/// before the next mail is taken (RunResult::DatabaseFailed, told through SendObserver::runError and the
/// log). start() runs it on a new thread, run() on the caller's; cancel() and giveUpDeferred() may be
/// called from any other thread.
///
/// In database mode a temporary refusal (SmtpError::isTemporaryRefusal) defers the record instead of failing
/// it: nothing is recorded for it yet, and after the other records it is tried again on the schedule of
/// SendRequest::deferral, the run waiting as long as needed. The last try fails it like any other failure
/// (the error policy decides then, without the automatic retry); a deferral itself asks nothing.
///
/// A mail whose final "." got no answer is not sent again: its record stays as it was (counted as
/// uncertain in the summary) and the run goes on with the next mail.
class CMailSendThread {
public:
    CMailSendThread(SendRequest request, const merge::MergeRecordSet& records, db::TDbData* database,
                    SendObserver& observer, SendClock& clock = SystemSendClock());
    /// Cancels a run still going and waits for its thread.
    ~CMailSendThread();
    CMailSendThread(const CMailSendThread&) = delete;
    CMailSendThread& operator=(const CMailSendThread&) = delete;

    /// Runs the transmission on a new thread.
    void start();
    /// Runs the transmission on the calling thread; returns when it has ended.
    RunResult run();
    /// Waits for a thread started by start().
    void wait();
    /// Stops the run: the command in progress fails at once, the mail in hand is recorded as failed and
    /// nothing after it is sent; deferred records are recorded as failed.
    void cancel();
    /// Ends the wait for deferred records: those waiting are recorded as failed (each logged) and the run
    /// ends. Given before the wait, it ends the wait as soon as it starts.
    void giveUpDeferred();

    [[nodiscard]] RunResult result() const { return m_result.load(); }
    [[nodiscard]] int errorCount() const { return m_errorCount.load(); }
    [[nodiscard]] int total() const { return m_total; }
    /// True once the run has ended (its result is final).
    [[nodiscard]] bool finished() const { return m_finished.load(); }
    /// Keeps the run journal of a database-mode run in `journal` (owned by the caller, outliving the run):
    /// each mail's intent is flushed to disk before the server can take it, its result written after the
    /// reply. A journal that cannot be written stops the run like a result the database refused.
    void setJournal(RunJournal* journal) { m_journal = journal; }
    /// What the run did with its mails so far; complete once finished(). Safe from any thread.
    [[nodiscard]] RunSummary summary() const {
        const std::lock_guard lock(m_summaryMutex);
        return m_summary;
    }

private:
    void sendRun();
    /// Ends the run because a result or the journal could not be written.
    void stopUnrecorded(const std::string& why);
    /// The gate before `record`'s mail can be taken: `before` (the pipeline's), then the journal's intent
    /// (declared ahead with the next ones when it is not yet) and dot line.
    [[nodiscard]] std::function<void()> journalGate(std::size_t record, std::function<void()> before);
    /// Writes what became of `record`'s mail into the journal, when there is one.
    void journalResult(std::size_t record, JournalOutcome outcome);
    void runDatabaseMode(const merge::MailMerge& merge);
    /// Counts the next mail into its batch, pausing first when the batch before is full (never before the
    /// first mail of the run); false when the pause was cancelled.
    bool nextInBatch(SendPipeline& pipeline, bool firstOfRun);
    bool pauseBetweenBatches();
    /// Tries the deferred records again as their times come, waiting between, until none is left; a stop or
    /// the user's give-up fails those still waiting.
    void retryDeferred(const merge::MailMerge& merge, SendPipeline& pipeline);
    /// Records every deferred record still waiting as failed, logging each.
    void failDeferred(SendPipeline& pipeline);
    void countResult(MailResult result, bool afterDeferral);
    /// True when another mail of the run follows mail `mailNumber`.
    [[nodiscard]] bool moreMailsFollow(int mailNumber) const {
        return m_retryingDeferred ? !m_deferred.empty() : mailNumber != m_total;
    }
    /// Builds the mail of `input` (its recipient line is logged when it is sent) and writes it now when
    /// `writeNow` is set, otherwise when it is sent.
    PreparedMail prepare(compose::MessageInput input, bool writeNow);
    /// Reads the DKIM key when the run signs its mails; false (the reason logged and reported as the
    /// run's error) when it cannot be used: the run then sends nothing.
    bool loadSigner();
    [[nodiscard]] bool skipsRecord(std::size_t record) const;
    /// What a temporary refusal does to the mail in hand.
    enum class TemporaryRefusal {
        Fail,    ///< a failure like any other (deferral is off, or no record to defer)
        Defer,   ///< the mail is deferred: sendOne returns nothing
        LastTry, ///< the tries again are spent: the error policy decides at once
    };
    /// Sends `mail`; `beforeItIsTaken`, when given, runs before the server can take the mail. Returns the
    /// result to record, or nothing when the mail was deferred.
    std::optional<MailResult> sendOne(int mailNumber, PreparedMail& mail,
                                      const std::function<void()>& beforeItIsTaken = {},
                                      TemporaryRefusal onTemporaryRefusal = TemporaryRefusal::Fail);
    /// Opens the session again (two tries); false when it stays closed or the run was stopped.
    bool reconnect();
    /// Writes a failed attempt's lines to the log: the failure code, its explanation, the description.
    void logFailure(int code, const std::string& description);
    /// Records one result through the database; raises ResultNotRecorded when it could not be written.
    void recordResult(std::size_t record, MailResult result);
    void waitAfterFailure();
    void log(const std::string& text);
    void log(int textId);
    void setStatus(const std::string& text);
    [[nodiscard]] std::string waitingStatus(int textId, std::chrono::system_clock::time_point end) const;
    [[nodiscard]] bool cancelled() const { return m_cancel.load(); }

    SendRequest m_request;
    const merge::MergeRecordSet& m_records;
    db::TDbData* m_database;
    SendObserver& m_observer;
    SendClock& m_clock;
    SmtpSession m_session;
    compose::ComposeCache m_cache; ///< what the mails of the run share: files, page, parts, sender lines
    std::shared_ptr<const compose::DkimSigner> m_signer; ///< signs every mail of the run; null: none
    std::string m_messageBytes;

    int m_total = 0;
    std::atomic<int> m_errorCount{0};
    RunJournal* m_journal = nullptr;
    std::unique_ptr<JournalIntents> m_intents; ///< of a database-mode run with a journal
    std::atomic<bool> m_cancel{false};
    bool m_connectionLost = false; ///< reconnecting failed (not the user's stop): the run ends for that
    int m_batch = 0;               ///< mails still to go in the current batch
    DeferredQueue m_deferred;
    std::atomic<bool> m_giveUpDeferred{false};
    bool m_retryingDeferred = false; ///< the other records are done: the deferred ones are tried again
    mutable std::mutex m_summaryMutex;
    RunSummary m_summary; ///< under m_summaryMutex
    std::atomic<RunResult> m_result{RunResult::None};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace corvane::transmit
