#pragma once
// One transmission on its own thread: connect, then for each record merge, build, send and record the
// result, with batches and pauses, one automatic retry after reconnecting, and the user's error policy.

#include "compose/ComposeCache.h"
#include "compose/MessageInput.h"
#include "merge/MergeRecordSet.h"
#include "transmit/PreparedMail.h"
#include "transmit/SendPipeline.h"
#include "transmit/SendRequest.h"
#include "transmit/SmtpSession.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace corvane::db {
class TDbData;
}

namespace corvane::transmit {

/// A transmission. Owns its SMTP session; reads `records` (which must not change while it runs) and writes
/// each database-mode result through TDbData::SetSendStatus; a result that cannot be written stops the run
/// before the next mail is taken (RunResult::DatabaseFailed, told through SendObserver::runError and the
/// log). start() runs it on a new thread, run() on the caller's; cancel() may be called from any other
/// thread.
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
    /// nothing after it is sent.
    void cancel();

    [[nodiscard]] RunResult result() const { return m_result.load(); }
    [[nodiscard]] int errorCount() const { return m_errorCount.load(); }
    [[nodiscard]] int total() const { return m_total; }
    /// True once the run has ended (its result is final).
    [[nodiscard]] bool finished() const { return m_finished.load(); }

private:
    void sendRun();
    void runDatabaseMode(const merge::MailMerge& merge);
    bool pauseBetweenBatches();
    /// Builds the mail of `input` (its recipient line is logged when it is sent) and writes it now when
    /// `writeNow` is set, otherwise when it is sent.
    PreparedMail prepare(compose::MessageInput input, bool writeNow);
    [[nodiscard]] bool skipsRecord(std::size_t record) const;
    /// Sends `mail`; `beforeItIsTaken`, when given, runs before the server can take the mail.
    MailResult sendOne(int mailNumber, PreparedMail& mail, const std::function<void()>& beforeItIsTaken = {});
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
    std::string m_messageBytes;

    int m_total = 0;
    std::atomic<int> m_errorCount{0};
    std::atomic<bool> m_cancel{false};
    bool m_connectionLost = false; ///< reconnecting failed (not the user's stop): the run ends for that
    std::atomic<RunResult> m_result{RunResult::None};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace corvane::transmit
