#pragma once
// One transmission on its own thread: connect, then for each record merge, build, send and record the
// result, with batches and pauses, one automatic retry after reconnecting, and the user's error policy.

#include "compose/ComposedMessage.h"
#include "compose/FileContentCache.h"
#include "compose/MessageInput.h"
#include "merge/MergeRecordSet.h"
#include "transmit/SendRequest.h"
#include "transmit/SmtpSession.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace corvane::db {
class TDbData;
}

namespace corvane::transmit {

/// A transmission. Owns its SMTP session; reads `records` (which must not change while it runs) and writes
/// each database-mode result through TDbData::SetSendStatus. start() runs it on a new thread, run() on
/// the caller's; cancel() may be called from any other thread.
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
    enum class MailResult { Sent = 1, Failed = 2 };

    /// One record's mail, made ahead of its turn or just before it.
    struct PreparedMail {
        compose::MessageInput input;
        compose::ComposedMessage message;
        std::string bytes;             ///< the message as written ahead of its turn
        std::exception_ptr writeError; ///< why writing it ahead failed
        bool written = false;
    };

    void sendRun();
    void runDatabaseMode(const merge::MailMerge& merge);
    bool pauseBetweenBatches();
    /// Builds the mail of `input` (its recipient line is logged when it is sent) and writes it now when
    /// `writeNow` is set, otherwise when it is sent.
    PreparedMail prepare(compose::MessageInput input, bool writeNow);
    [[nodiscard]] bool skipsRecord(std::size_t record) const;
    /// Sends `mail`; `beforeItIsTaken`, when given, runs before the server can take the mail.
    MailResult sendOne(int mailNumber, PreparedMail& mail, const std::function<void()>& beforeItIsTaken = {});
    bool reconnect(int& attemptsLeft);
    MailResult failedMail(int mailNumber, bool& retried, bool& reconnect, int& attempts, int code,
                          const std::string& description, bool& again);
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
    compose::FileContentCache m_cache;
    std::string m_messageBytes;

    int m_total = 0;
    std::atomic<int> m_errorCount{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<RunResult> m_result{RunResult::None};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace corvane::transmit
