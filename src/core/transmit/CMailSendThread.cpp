#include "transmit/CMailSendThread.h"

#include "app/LogWriter.h"
#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "compose/BuildMessage.h"
#include "compose/ComposeError.h"
#include "db/TDbData.h"
#include "transmit/BackgroundJob.h"
#include "transmit/ConnectSmtp.h"
#include "transmit/MessageInputs.h"
#include "transmit/SendFailure.h"
#include "transmit/SmtpError.h"

#include <cstdio>
#include <ctime>
#include <future>
#include <optional>
#include <utility>

namespace corvane::transmit {

using app::LoadResString;
using namespace std::chrono_literals;

namespace {

class RealClock : public SendClock {
public:
    std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

std::string withoutTrailingLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

} // namespace

SendClock& SystemSendClock() {
    static RealClock clock;
    return clock;
}

CMailSendThread::CMailSendThread(SendRequest request, const merge::MergeRecordSet& records,
                                 db::TDbData* database, SendObserver& observer, SendClock& clock)
    : m_request(std::move(request)), m_records(records), m_database(database), m_observer(observer),
      m_clock(clock) {
    m_session.setTimeout(m_request.smtpTimeout);
    m_session.setAllowUntrustedCert(m_request.server.smtpAllowUntrustedCert);
}

CMailSendThread::~CMailSendThread() {
    if (m_thread.joinable()) {
        cancel();
        m_thread.join();
    }
}

void CMailSendThread::start() {
    m_thread = std::thread([this] { sendRun(); });
}

RunResult CMailSendThread::run() {
    sendRun();
    return result();
}

void CMailSendThread::wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void CMailSendThread::cancel() {
    // The flag first, so that the command the disconnect breaks is seen as the user's stop.
    m_cancel = true;
    m_session.disconnect(false);
}

void CMailSendThread::log(const std::string& text) {
    app::AppendLogLine(m_request.logPath, text);
}

void CMailSendThread::log(int textId) {
    log(LoadResString(textId));
}

void CMailSendThread::setStatus(const std::string& text) {
    m_observer.status(text);
}

std::string CMailSendThread::waitingStatus(int textId, std::chrono::system_clock::time_point end) const {
    std::time_t t = std::chrono::system_clock::to_time_t(end);
    std::tm local{};
    localtime_r(&t, &local);
    char date[64];
    char time[64];
    std::strftime(date, sizeof date, "%x", &local);
    std::strftime(time, sizeof time, "%X", &local);
    return LoadResString(textId) + LoadResString(5010) + date + " " + time;
}

void CMailSendThread::sendRun() {
    app::SetLogSwitch(true);
    app::ResetLogFile(m_request.logPath);
    m_errorCount = 0;
    m_result = RunResult::Complete;
    try {
        setStatus(LoadResString(5001));
        if (!cancelled() && ConnectSmtp(m_session, m_request.server, m_request.logPath)) {
            // Sender name and subject travel in the mail's code page: what it cannot hold is lost here.
            NarrowHeaderTexts(m_request);
            if (m_request.databaseMode) {
                runDatabaseMode(*MakeMerge(m_request, m_records));
            } else {
                m_total = 1;
                PreparedMail mail = prepare(SingleMessageInput(m_request), false);
                sendOne(1, mail);
                if (cancelled())
                    m_result = RunResult::Cancelled;
            }
        } else {
            m_result = cancelled() ? RunResult::Cancelled : RunResult::SomeFailed;
        }
    } catch (const std::exception& e) {
        log(489);
        m_result = RunResult::SomeFailed;
        char text[1024];
        std::snprintf(text, sizeof text, "An error occured sending the message, Error:%08X\nDescription:%s",
                      0u, e.what());
        m_observer.runError(text);
    }
    setStatus(LoadResString(5007));
    m_session.disconnect(true);
    log(490);
    log(491);
    if (m_errorCount > 0 && m_result != RunResult::Cancelled)
        m_result = RunResult::SomeFailed;
    if (m_request.saveSeparateLog)
        app::CopySeparateLog(m_request.logPath, m_request.separateSaveLocation);
    m_finished = true;
}

bool CMailSendThread::skipsRecord(std::size_t record) const {
    const auto& allocation = m_request.allocation;
    std::string_view allocationField;
    if (allocation.field >= 0 && allocation.field < merge::RecordFieldCount)
        allocationField = m_records.Field(record, allocation.field + 1);
    // The record names no attachment: not sent, not logged.
    return allocation.enabled && app::Trim(allocationField, app::kBlanksAndLineEnds).empty() &&
           !m_request.sendIfAttachmentNotSpecified;
}

CMailSendThread::PreparedMail CMailSendThread::prepare(compose::MessageInput input, bool writeNow) {
    PreparedMail mail;
    input.logPath.clear(); // the recipient line belongs in the log where the mail is sent
    mail.message = compose::BuildMessage(input);
    mail.input = std::move(input);
    if (writeNow) {
        try {
            mail.message.serialize(m_cache, mail.bytes);
            mail.written = true;
        } catch (const compose::ComposeError&) {
            mail.writeError = std::current_exception();
        }
    }
    return mail;
}

void CMailSendThread::runDatabaseMode(const merge::MailMerge& merge) {
    m_total = static_cast<int>(m_records.Count());
    int batch = m_request.oneTimeSend;
    m_observer.progressRange(m_total);
    // A second thread works beside the one that talks to the server: while a mail travels, it records
    // the result of the mail before and merges, builds and writes the next one. The mail in transit
    // cannot be taken by the server before the result of the one before it is committed, so a result
    // is never further behind than it was without the second thread. Nothing is made ahead across a
    // pause (its files are read after the pause) or for a record that is not sent; a mail made ahead of
    // a stop is dropped unsent, and results still open are recorded before the run goes on or ends.
    struct Result {
        std::size_t record;
        MailResult result;
    };
    std::optional<Result> unrecorded;   // known here, not yet handed to the second thread
    std::shared_ptr<PreparedMail> sent; // the mail before, taken apart on the second thread
    auto record = [this](const Result& r) {
        if (m_database)
            m_database->SetSendStatus(m_records.Id(r.record), static_cast<int>(r.result));
    };
    PreparedMail aheadMail;
    int aheadRecord = -1;
    std::chrono::system_clock::time_point aheadSince;
    BackgroundJob ahead; // after aheadMail: it ends (waiting for its job) before the mail goes
    auto settle = [&] {  // the second thread idle and every result recorded
        ahead.wait();
        if (unrecorded)
            record(*std::exchange(unrecorded, std::nullopt));
    };
    try {
        for (int i = 0; i < m_total; ++i) {
            const int mailNumber = i + 1;
            if (cancelled()) { // a stop between two mails: nothing after it is sent
                m_result = RunResult::Cancelled;
                break;
            }
            if (i > 0 && m_request.sendWait != 0 && batch <= 0) {
                batch = m_request.oneTimeSend;
                settle();
                if (!pauseBetweenBatches()) {
                    log(5014);
                    m_result = RunResult::Cancelled;
                    break;
                }
            }
            --batch;
            const auto current = static_cast<size_t>(i);
            if (skipsRecord(current)) {
                settle();
                unrecorded = Result{current, MailResult::Failed};
            } else {
                PreparedMail mail;
                ahead.wait(); // rethrows what went wrong in making this mail ahead
                if (aheadRecord == i) {
                    mail = std::move(aheadMail);
                    if (m_clock.now() - aheadSince > 2s) { // a wait or a question came between: write anew
                        mail.written = false;
                        mail.writeError = nullptr;
                    }
                } else {
                    mail = prepare(RecordMessageInput(m_request, merge, m_records, current), false);
                }
                aheadRecord = -1;
                const bool pauseFollows = m_request.sendWait != 0 && batch <= 0;
                const bool makeNext = i + 1 < m_total && !pauseFollows && !skipsRecord(current + 1);
                std::function<void()> gate;
                if (unrecorded || makeNext) {
                    auto recorded = std::make_shared<std::promise<void>>();
                    gate = [done = recorded->get_future().share()] { done.wait(); };
                    if (makeNext) {
                        aheadRecord = i + 1;
                        aheadSince = m_clock.now();
                    }
                    ahead.post([this, &merge, &aheadMail, record, recorded, makeNext,
                                before = std::exchange(unrecorded, std::nullopt), next = current + 1,
                                done = std::move(sent)]() mutable {
                        if (before)
                            record(*before);
                        recorded->set_value();
                        if (makeNext)
                            aheadMail = prepare(RecordMessageInput(m_request, merge, m_records, next), true);
                        done.reset(); // the mail sent before goes here, off the sending thread
                    });
                }
                unrecorded = Result{current, sendOne(mailNumber, mail, gate)};
                sent = std::make_shared<PreparedMail>(std::move(mail));
            }
            if (cancelled()) {
                m_result = RunResult::Cancelled;
                break;
            }
            m_observer.progressStep();
        }
    } catch (...) {
        try {
            settle();
        } catch (...) { // the first failure is the one to report
        }
        throw;
    }
    settle();
}

bool CMailSendThread::pauseBetweenBatches() {
    setStatus(LoadResString(5008));
    if (m_session.isConnected())
        m_session.disconnect(true);
    const auto start = m_clock.now();
    const auto end = start + std::chrono::seconds(m_request.sendWait);
    for (;;) {
        if (cancelled())
            return false;
        setStatus(waitingStatus(5008, end));
        if (m_clock.now() > end)
            break;
        m_clock.sleepFor(1s);
    }
    ConnectSmtp(m_session, m_request.server, m_request.logPath);
    return true;
}

void CMailSendThread::waitAfterFailure() {
    const auto end = m_clock.now() + std::chrono::minutes(m_request.connectWait);
    while (!cancelled() && m_clock.now() < end) {
        setStatus(waitingStatus(5009, end));
        m_clock.sleepFor(200ms);
    }
}

bool CMailSendThread::reconnect(int& attemptsLeft) {
    while (attemptsLeft > 1 && !cancelled()) {
        if (ConnectSmtp(m_session, m_request.server, m_request.logPath)) {
            setStatus(LoadResString(5001));
            log(502);
            return true;
        }
        log(489);
        m_observer.reconnectFailed();
        --attemptsLeft;
    }
    return false;
}

CMailSendThread::MailResult CMailSendThread::sendOne(int mailNumber, PreparedMail& mail,
                                                     const std::function<void()>& beforeItIsTaken) {
    setStatus(LoadResString(5004));
    log(std::to_string(mailNumber) + " " + LoadResString(497));
    compose::ComposedMessage& message = mail.message;
    if (!m_request.logPath.empty())
        log(message.recipientLog());
    log(492);
    m_observer.counter(mailNumber, m_total);

    if (!app::IsSingleByteText(mail.input.recipientLine)) {
        log(493);
        switch (m_request.errorPolicy) {
        case ErrorPolicy::Ignore:
            ++m_errorCount;
            break;
        case ErrorPolicy::Ask:
            if (m_observer.askSkip(mailNumber, LoadResString(493)) == SendObserver::SkipAnswer::Ok)
                ++m_errorCount;
            else
                m_cancel = true;
            break;
        case ErrorPolicy::Terminate:
            m_cancel = true;
            break;
        }
        if (cancelled())
            log(500);
        return MailResult::Failed;
    }

    bool needReconnect = false;
    bool retried = false;
    int attempts = 3;
    bool writtenAhead = mail.written || mail.writeError; // the first attempt sends what was written then
    for (;;) {
        if (cancelled()) {
            log(500);
            return MailResult::Failed;
        }
        if (needReconnect) {
            if (!reconnect(attempts)) {
                m_cancel = true;
                log(500);
                return MailResult::Failed;
            }
            needReconnect = false;
        }
        int code = 0;
        std::string description;
        try {
            setStatus(LoadResString(5006));
            const std::string* bytes = &m_messageBytes;
            if (std::exchange(writtenAhead, false)) {
                if (mail.writeError)
                    std::rethrow_exception(mail.writeError);
                bytes = &mail.bytes;
            } else {
                message.serialize(m_cache, m_messageBytes);
            }
            m_session.sendMessage(message.envelopeFrom(), message.envelopeRecipients(), *bytes,
                                  beforeItIsTaken);
            log(501);
            if (cancelled())
                log(500);
            return MailResult::Sent;
        } catch (const compose::ComposeError& e) {
            if (e.isFileNotFound() && !m_request.allocation.sendIfNotFound) {
                m_session.disconnect(false);
                log(651);
                return MailResult::Failed;
            }
            code = m_session.lastReplyCode();
            description = withoutTrailingLineEnds(e.what()) + "\n";
        } catch (const SmtpError& e) {
            code = e.failureCode();
            description = withoutTrailingLineEnds(e.what()) + "\n";
        }
        if (cancelled()) // the user's stop broke the command: no retry, no question
            code = kFailureStoppedByUser;
        bool again = false;
        MailResult result =
            failedMail(mailNumber, retried, needReconnect, attempts, code, description, again);
        if (!again)
            return result;
    }
}

CMailSendThread::MailResult CMailSendThread::failedMail(int mailNumber, bool& retried, bool& reconnect,
                                                        int& attempts, int code,
                                                        const std::string& description, bool& again) {
    log(LoadResString(498) + " ( " + std::to_string(code) + " )");
    const SendFailureReport report = ClassifySendFailure(code);
    if (report.explanationId != 0)
        log(report.explanationId);
    if (report.logDescription)
        log(description);
    if (report.stopsRun)
        m_cancel = true;
    if (cancelled()) {
        log(500);
        return MailResult::Failed;
    }
    if (!retried) {
        retried = true;
        reconnect = true;
        attempts = 3;
        again = true;
        return MailResult::Failed;
    }
    switch (m_request.errorPolicy) {
    case ErrorPolicy::Ignore:
        ++m_errorCount;
        log(499);
        if (mailNumber != m_total)
            waitAfterFailure();
        return MailResult::Failed;
    case ErrorPolicy::Ask:
        log(499);
        switch (m_observer.askRetry(mailNumber, code, withoutTrailingLineEnds(description))) {
        case SendObserver::RetryAnswer::Yes:
            log(503);
            reconnect = true;
            attempts = 3;
            again = true;
            return MailResult::Failed;
        case SendObserver::RetryAnswer::No:
            ++m_errorCount;
            log(504);
            return MailResult::Failed;
        case SendObserver::RetryAnswer::Cancel:
            m_cancel = true;
            break;
        }
        break;
    case ErrorPolicy::Terminate:
        m_cancel = true;
        break;
    }
    log(500);
    return MailResult::Failed;
}

} // namespace corvane::transmit
