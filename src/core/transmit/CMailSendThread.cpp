/*
 * Runs one mail transmission: sendRun loads any DKIM signer, connects, then either sends a single
 * mail or walks every merge record through runDatabaseMode, and at the end disconnects, logs and
 * settles the run result. In database mode each record is prepared (merged, built, sometimes
 * written ahead by the SendPipeline), sent by sendOne, and its result goes to the pipeline for
 * recordResult, to the summary and to the journal. A temporary refusal puts the record into the
 * deferred queue, which retryDeferred drains after the main loop. sendOne holds the per-mail
 * attempt loop: it reconnects when needed and turns compose and SMTP errors into a FailureDecision
 * under the error policy. cancel() and giveUpDeferred() only set atomic flags that the loops poll;
 * the summary is shared with other threads under m_summaryMutex.
 */
#include "transmit/CMailSendThread.h"

#include "app/LogWriter.h"
#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"
#include "compose/BuildMessage.h"
#include "compose/ComposeError.h"
#include "db/TDbData.h"
#include "transmit/ConnectSmtp.h"
#include "transmit/FailureDecision.h"
#include "transmit/JournalIntents.h"
#include "transmit/MessageInputs.h"
#include "transmit/ResultNotRecorded.h"
#include "transmit/RunJournal.h"
#include "transmit/RunJournalError.h"
#include "transmit/SendFailure.h"
#include "transmit/SmtpError.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::transmit {

using app::LoadResString;
namespace text = app::text;
using namespace std::chrono_literals;

namespace {

/// Connection attempts of one reconnection after a failed mail.
constexpr int kReconnectTries = 2;

// The SendClock used by default: real wall time and real sleeping. Another SendClock can be passed
// to the constructor in its place, so every wait in this class goes through m_clock.
class RealClock : public SendClock {
public:
    std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

// One function-local static shared by every transmission built with the default clock; the
// language makes its first initialization thread-safe.
SendClock& SystemSendClock() {
    static RealClock clock;
    return clock;
}

// m_deferred is built from m_request.deferral after m_request has been moved into; this works
// because members are initialized in declaration order and m_request is declared first.
CMailSendThread::CMailSendThread(SendRequest request, const merge::MergeRecordSet& records,
                                 db::TDbData* database, SendObserver& observer, SendClock& clock)
    : m_request(std::move(request)), m_records(records), m_database(database), m_observer(observer),
      m_clock(clock), m_deferred(m_request.deferral) {
    // Applied once here, before sendRun or a reconnect opens the session.
    m_session.setTimeout(m_request.smtpTimeout);
    m_session.setAllowUntrustedCert(m_request.server.smtpAllowUntrustedCert);
}

// A started thread that is still joinable is stopped first, so its loops see m_cancel and end
// instead of the join waiting through the remaining mails and pauses; destroying a joinable
// std::thread would terminate the program.
CMailSendThread::~CMailSendThread() {
    if (m_thread.joinable()) {
        cancel();
        m_thread.join();
    }
}

// The lambda captures this, so the object must outlive the thread; the destructor's join ensures
// that. start() must not be called again while the first thread is still joinable, since assigning
// to a joinable std::thread terminates.
void CMailSendThread::start() {
    m_thread = std::thread([this] { sendRun(); });
}

// The same body as start(), on the caller's thread; result() reads the value sendRun has just
// settled.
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

void CMailSendThread::giveUpDeferred() {
    m_giveUpDeferred = true;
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

// Builds "status text, separator, local date, space, local time" from `end`, using the locale's
// date (%x) and time (%X) forms; localtime_r is the POSIX reentrant form, needed because other
// threads may format times too.
std::string CMailSendThread::waitingStatus(int textId, std::chrono::system_clock::time_point end) const {
    std::time_t t = std::chrono::system_clock::to_time_t(end);
    std::tm local{};
    localtime_r(&t, &local);
    char date[64];
    char time[64];
    std::strftime(date, sizeof date, "%x", &local);
    std::strftime(time, sizeof time, "%X", &local);
    return LoadResString(textId) + LoadResString(text::StatusTimeSeparator) + date + " " + time;
}

// Everything the run counts is reset first, so a second run() on the same object does not carry
// over the first one's errors, summary or result.
void CMailSendThread::sendRun() {
    app::SetLogSwitch(true);
    app::ResetLogFile(m_request.logPath);
    m_errorCount = 0;
    m_connectionLost = false;
    {
        const std::lock_guard lock(m_summaryMutex);
        m_summary = {};
    }
    // Starts as Complete; every later step can only replace it with a worse outcome.
    m_result = RunResult::Complete;
    try {
        // A key that cannot be used stops the run before its first mail, not each mail on its own.
        const bool signerReady = loadSigner();
        if (signerReady)
            setStatus(LoadResString(text::StatusConnecting));
        if (!signerReady) {
            m_result = RunResult::SomeFailed;
        } else if (!cancelled() && ConnectSmtp(m_session, m_request.server, m_request.logPath)) {
            // Sender name and subject travel in the mail's code page: what it cannot hold is lost here.
            NarrowHeaderTexts(m_request);
            if (m_request.databaseMode) {
                // The object MakeMerge returns lives until the end of this full expression, which
                // covers the whole runDatabaseMode call.
                runDatabaseMode(*MakeMerge(m_request, m_records));
            } else {
                // Single-message mode: one mail, built without writing ahead and sent with the
                // default TemporaryRefusal::Fail, so sendOne never returns nothing and value_or
                // only satisfies the type. No database record or journal is touched.
                m_total = 1;
                PreparedMail mail = prepare(SingleMessageInput(m_request), false);
                countResult(sendOne(1, mail).value_or(MailResult::Failed), false);
                if (cancelled())
                    m_result = RunResult::Cancelled;
            }
        } else {
            // Connecting failed: it counts as a stop when the user cancelled meanwhile, otherwise
            // as NoConnection.
            m_result = cancelled() ? RunResult::Cancelled : RunResult::NoConnection;
        }
    } catch (const ResultNotRecorded& e) {
        // Sending on would lose what the run did: the mails before keep their results, nothing more goes.
        stopUnrecorded(e.what());
    } catch (const RunJournalError& e) {
        // A journal that cannot be written ends the run the same way as a result the database
        // refused.
        stopUnrecorded(e.what());
    } catch (const std::exception& e) {
        // Any other exception ends the run as SomeFailed and is reported through the observer's
        // runError as well as the log.
        log(text::CannotConnectToSmtp);
        m_result = RunResult::SomeFailed;
        char text[1024];
        std::snprintf(text, sizeof text, "An error occurred sending the message, Error:%08X\nDescription:%s",
                      0u, e.what());
        m_observer.runError(text);
    }
    // Reached after every path, including the catches, so the session is always closed before the
    // result is settled.
    setStatus(LoadResString(text::StatusDisconnecting));
    m_session.disconnect(true);
    // "broken" only where the connection was lost; a run that ends as it should says it disconnected.
    log(m_connectionLost || m_result == RunResult::NoConnection ? text::SmtpConnectionBroken
                                                                : text::DisconnectedFromSmtp);
    log(text::TransmissionEnded);
    // A lost connection overrides Complete, SomeFailed and Cancelled; for example, a failed
    // reconnect in sendOne sets both m_connectionLost and m_cancel, the loop records Cancelled,
    // and here it becomes NoConnection. DatabaseFailed is kept because it means results went
    // unrecorded.
    if (m_connectionLost && m_result != RunResult::DatabaseFailed)
        m_result = RunResult::NoConnection;
    // Errors or mails of unknown fate turn a complete run into SomeFailed; Cancelled and
    // NoConnection keep their own value.
    if ((m_errorCount > 0 || summary().uncertain > 0) && m_result == RunResult::Complete)
        m_result = RunResult::SomeFailed;
    if (m_request.saveSeparateLog)
        app::CopySeparateLog(m_request.logPath, m_request.separateSaveLocation);
    // Set last, so a caller that sees finished() reads a final result.
    m_finished = true;
}

// Both the log and the observer get the reason followed by the stop notice; the exception that led
// here is not rethrown, so sendRun still disconnects normally.
void CMailSendThread::stopUnrecorded(const std::string& why) {
    m_result = RunResult::DatabaseFailed;
    const std::string text = why + "\nThe transmission was stopped.";
    log(text);
    m_observer.runError(text);
}

// Without journal intents the pipeline's gate is returned unchanged. With them, the pipeline's
// gate runs first and the journal's intent for `record` is flushed after it, the last step before
// the server can take the mail.
std::function<void()> CMailSendThread::journalGate(std::size_t record, std::function<void()> before) {
    if (!m_intents)
        return before;
    return [this, record, before = std::move(before)] {
        if (before)
            before();
        m_intents->beforeDot(record);
    };
}

// The journal is keyed by the record's Id from the record set, not by its position in the run.
void CMailSendThread::journalResult(std::size_t record, JournalOutcome outcome) {
    if (m_journal)
        m_journal->result(m_records.Id(record), outcome);
}

// allocation.field is zero-based and Field is called with allocation.field + 1; an index out of
// range leaves the field empty, which counts as blank. Example: allocation enabled, field holding
// " \r\n", sendIfAttachmentNotSpecified false: the trimmed field is empty, so the record is
// skipped.
bool CMailSendThread::skipsRecord(std::size_t record) const {
    const auto& allocation = m_request.allocation;
    std::string_view allocationField;
    if (allocation.field >= 0 && allocation.field < merge::RecordFieldCount)
        allocationField = m_records.Field(record, allocation.field + 1);
    // The record names no attachment: not sent, not logged.
    return allocation.enabled && app::Trim(allocationField, app::kBlanksAndLineEnds).empty() &&
           !m_request.sendIfAttachmentNotSpecified;
}

// With no DKIM wanted there is nothing to load and the run goes on. On failure the reason is both
// logged and reported, and sendRun then sends nothing.
bool CMailSendThread::loadSigner() {
    if (!m_request.dkim.wanted())
        return true;
    std::string why;
    m_signer = compose::DkimSigner::load(m_request.dkim, why);
    if (m_signer)
        return true;
    log(why);
    m_observer.runError(why);
    return false;
}

// The signer is set on the input before building, so every mail of the run is signed alike. With
// writeNow, a ComposeError from serializing is stored rather than thrown, and sendOne rethrows it
// on the first attempt so it is handled like an error at send time; other exceptions still
// propagate.
PreparedMail CMailSendThread::prepare(compose::MessageInput input, bool writeNow) {
    PreparedMail mail;
    input.signer = m_signer;
    mail.message = compose::BuildMessage(input, m_cache);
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

// Nothing is written without a database, or for Uncertain and NotSent results, so those records
// keep their earlier status. Otherwise the MailResult is stored as its integer value; a refused
// write throws ResultNotRecorded, which sendRun catches to stop the run.
void CMailSendThread::recordResult(std::size_t record, MailResult result) {
    if (!m_database || result == MailResult::Uncertain || result == MailResult::NotSent)
        return;
    const int id = m_records.Id(record);
    std::string why;
    if (m_database->SetSendStatus(id, static_cast<int>(result), why) == db::SendStatusWrite::Failed)
        throw ResultNotRecorded(id, why);
}

// Runs every record in order, then the deferred ones; results reach the database through the
// pipeline, never directly from this loop.
void CMailSendThread::runDatabaseMode(const merge::MailMerge& merge) {
    // Journal intents exist only when a journal was set before the run.
    if (m_journal)
        m_intents = std::make_unique<JournalIntents>(*m_journal, m_records);
    // endIntents is declared before the pipeline, so it is destroyed after it and m_intents is
    // reset on every way out of this method, exceptions included.
    struct EndIntents { // waits for a batch of intents still being flushed
        std::unique_ptr<JournalIntents>& intents;
        ~EndIntents() { intents.reset(); }
    } endIntents{m_intents};
    m_total = static_cast<int>(m_records.Count());
    // The first batch starts full; nextInBatch counts it down.
    m_batch = m_request.oneTimeSend;
    m_observer.progressRange(m_total);
    // While a mail travels, the pipeline records the result of the mail before and merges, builds and
    // writes the next one. Nothing is made ahead across a pause (its files are read after the pause) or
    // for a record that is not sent; a mail made ahead of a stop is dropped unsent, and results still open
    // are recorded before the run goes on or ends.
    SendPipeline pipeline(
        [this](std::size_t record, MailResult result) { recordResult(record, result); },
        [this, &merge](std::size_t record) {
            return prepare(RecordMessageInput(m_request, merge, m_records, record, m_cache.folders()), true);
        },
        m_clock);
    try {
        for (int i = 0; i < m_total; ++i) {
            const int mailNumber = i + 1;
            if (cancelled()) { // a stop between two mails: nothing after it is sent
                m_result = RunResult::Cancelled;
                break;
            }
            // False only when the pause between batches was cancelled.
            if (!nextInBatch(pipeline, i == 0)) {
                log(text::TerminatedByUser);
                m_result = RunResult::Cancelled;
                break;
            }
            const auto current = static_cast<size_t>(i);
            // A skipped record is recorded, counted and journaled as failed without any server
            // contact.
            if (skipsRecord(current)) {
                pipeline.notSent(current, MailResult::Failed);
                countResult(MailResult::Failed, false);
                journalResult(current, JournalOutcome::Failed);
            } else {
                // Uses the mail the pipeline made ahead for this record when there is one;
                // otherwise it is built now and written when it is sent.
                std::optional<PreparedMail> ahead = pipeline.takeAhead(current);
                PreparedMail mail =
                    ahead
                        ? std::move(*ahead)
                        : prepare(RecordMessageInput(m_request, merge, m_records, current, m_cache.folders()),
                                  false);
                // True when this mail uses up the batch and a pause follows. Example: oneTimeSend
                // 10: the first nextInBatch leaves m_batch at 9 and the tenth leaves it at 0, so
                // while mail 10 is sent nothing is made ahead, because its files must be read
                // after the pause.
                const bool pauseFollows = m_request.sendWait != 0 && m_batch <= 0;
                std::optional<std::size_t> next;
                if (i + 1 < m_total && !pauseFollows && !skipsRecord(current + 1))
                    next = current + 1;
                const std::function<void()> gate = journalGate(current, pipeline.startSending(next));
                const std::optional<MailResult> result =
                    sendOne(mailNumber, mail, gate,
                            m_deferred.defers() ? TemporaryRefusal::Defer : TemporaryRefusal::Fail);
                if (result) {
                    pipeline.sent(current, *result, std::move(mail));
                    countResult(*result, false);
                    journalResult(current, JournalOutcomeOf(*result));
                } else {
                    // A deferred record gets no result yet: only the record, its mail number and
                    // recipient line are queued, with the time of the refusal.
                    m_deferred.defer({current, mailNumber, mail.message.recipientLog()}, m_clock.now());
                    journalResult(current, JournalOutcome::Deferred);
                }
            }
            if (cancelled()) {
                m_result = RunResult::Cancelled;
                break;
            }
            // Progress advances only for records whose handling ended without a stop.
            m_observer.progressStep();
        }
        // Inside the try, so a failure while retrying deferred mails also goes through
        // settleAfterFailure.
        retryDeferred(merge, pipeline);
    } catch (...) {
        // Lets the pipeline deal with what is still open before the exception reaches sendRun; on
        // the normal path settle() records every result still open.
        pipeline.settleAfterFailure();
        throw;
    }
    pipeline.settle();
}

// Pauses only when a wait is set and the batch before is used up, and never before the first mail.
// With sendWait 0, m_batch just keeps falling below zero, which is harmless because it is only
// checked together with sendWait.
bool CMailSendThread::nextInBatch(SendPipeline& pipeline, bool firstOfRun) {
    if (!firstOfRun && m_request.sendWait != 0 && m_batch <= 0) {
        m_batch = m_request.oneTimeSend;
        // Results still open are recorded before the session is closed for the pause.
        pipeline.settle();
        if (!pauseBetweenBatches())
            return false;
    }
    --m_batch;
    return true;
}

// The session is closed for the whole pause, and cancel is checked about once a second. The loop
// leaves only after the end time has passed, with the status showing that end time.
bool CMailSendThread::pauseBetweenBatches() {
    setStatus(LoadResString(text::StatusStandingByBatch));
    if (m_session.isConnected())
        m_session.disconnect(true);
    const auto start = m_clock.now();
    const auto end = start + std::chrono::seconds(m_request.sendWait);
    for (;;) {
        if (cancelled())
            return false;
        setStatus(waitingStatus(text::StatusStandingByBatch, end));
        if (m_clock.now() > end)
            break;
        m_clock.sleepFor(1s);
    }
    // Its result is not checked here: if the session is still closed, sendOne's needReconnect
    // opens it before the first attempt.
    ConnectSmtp(m_session, m_request.server, m_request.logPath);
    return true;
}

void CMailSendThread::retryDeferred(const merge::MailMerge& merge, SendPipeline& pipeline) {
    // From now on moreMailsFollow looks at the deferred queue instead of m_total.
    m_retryingDeferred = true;
    bool announced = false;
    while (!m_deferred.empty()) {
        if (cancelled() || m_giveUpDeferred) {
            failDeferred(pipeline);
            return;
        }
        // takeDue gives a record whose retry time has come, or nothing when all still have to
        // wait.
        std::optional<DeferredMail> deferred = m_deferred.takeDue(m_clock.now());
        if (!deferred) {
            // The server may drop a connection left idle that long: the next mail opens a new one.
            pipeline.settle();
            if (m_session.isConnected())
                m_session.disconnect(true);
            m_observer.deferredWait(static_cast<int>(m_deferred.size()));
            // The wait ends early on a stop or a give-up; the loop's next pass then fails
            // everything still queued.
            m_deferred.waitUntilDue(
                m_clock, [this] { return cancelled() || m_giveUpDeferred; },
                [this](const std::string& text) { setStatus(text); });
            m_observer.deferredWait(0);
            announced = false;
            continue;
        }
        // The retry notice is logged once for each run of due mails that follows a wait.
        if (!std::exchange(announced, true))
            log(text::DeferredMailsTriedAgain);
        // A cancelled pause puts the mail back into the queue; because cancelled() is now true,
        // the next pass fails it together with the others.
        if (!nextInBatch(pipeline, false)) {
            log(text::TerminatedByUser);
            m_deferred.defer(std::move(*deferred), m_clock.now()); // failed with the others
            continue;
        }
        // The mail is rebuilt from its record, not kept from the first try, and no next mail is
        // made ahead.
        PreparedMail mail = prepare(
            RecordMessageInput(m_request, merge, m_records, deferred->record, m_cache.folders()), false);
        const std::optional<MailResult> result = sendOne(
            deferred->mailNumber, mail, journalGate(deferred->record, pipeline.startSending(std::nullopt)),
            m_deferred.mayDeferAgain(*deferred) ? TemporaryRefusal::Defer : TemporaryRefusal::LastTry);
        if (result) {
            pipeline.sent(deferred->record, *result, std::move(mail));
            // afterDeferral true also counts the mail in sentAfterDeferral.
            countResult(*result, true);
            journalResult(deferred->record, JournalOutcomeOf(*result));
        } else {
            // Refused again: queued once more, with the time of this refusal.
            m_deferred.defer(std::move(*deferred), m_clock.now());
        }
    }
    if (cancelled())
        m_result = RunResult::Cancelled;
}

// takeAll empties the queue, so retryDeferred's loop ends after this. Each mail is logged,
// recorded and journaled as failed; it counts as an error only when the user gave up rather than
// stopped the run.
void CMailSendThread::failDeferred(SendPipeline& pipeline) {
    if (cancelled())
        m_result = RunResult::Cancelled;
    for (const DeferredMail& mail : m_deferred.takeAll()) {
        log(std::to_string(mail.mailNumber) + " " + LoadResString(text::DeferredMailGivenUp));
        if (!m_request.logPath.empty())
            log(mail.recipients);
        pipeline.notSent(mail.record, MailResult::Failed);
        countResult(MailResult::Failed, false);
        journalResult(mail.record, JournalOutcome::Failed);
        if (!cancelled())
            ++m_errorCount;
    }
}

// Under the mutex because summary() may read m_summary from another thread at the same time.
// NotSent is left out; Failed and any other value go to failed.
void CMailSendThread::countResult(MailResult result, bool afterDeferral) {
    const std::lock_guard lock(m_summaryMutex);
    if (result == MailResult::Sent) {
        ++m_summary.sent;
        if (afterDeferral)
            ++m_summary.sentAfterDeferral;
    } else if (result == MailResult::Uncertain) {
        ++m_summary.uncertain;
    } else if (result == MailResult::NotSent) {
        return; // like the mails after a stop: not counted
    } else {
        ++m_summary.failed;
    }
}

// The wait is clamped to 0 to 10080 minutes: a negative setting means no wait, and 20000 becomes
// 10080. Cancel is checked every 200 ms.
void CMailSendThread::waitAfterFailure() {
    // A wait typed beyond any sense (the setting is taken as typed) still ends within a week.
    constexpr int WeekInMinutes = 7 * 24 * 60;
    const auto end =
        m_clock.now() + std::chrono::minutes(std::clamp(m_request.connectWait, 0, WeekInMinutes));
    while (!cancelled() && m_clock.now() < end) {
        setStatus(waitingStatus(text::StatusStandingByRetry, end));
        m_clock.sleepFor(200ms);
    }
}

// At most kReconnectTries connection attempts, each failure logged and reported to the observer; a
// stop ends the tries early.
bool CMailSendThread::reconnect() {
    for (int tries = kReconnectTries; tries > 0 && !cancelled(); --tries) {
        if (ConnectSmtp(m_session, m_request.server, m_request.logPath)) {
            setStatus(LoadResString(text::StatusConnecting));
            log(text::ReconnectedToSmtp);
            return true;
        }
        log(text::CannotConnectToSmtp);
        m_observer.reconnectFailed();
    }
    return false;
}

// Loops over attempts of one mail until it returns a result, or nothing for a deferral; every
// failure path sets its flags before returning.
std::optional<MailResult> CMailSendThread::sendOne(int mailNumber, PreparedMail& mail,
                                                   const std::function<void()>& beforeItIsTaken,
                                                   TemporaryRefusal onTemporaryRefusal) {
    setStatus(LoadResString(text::StatusCompiling));
    // "1 Subject: Hello Ann", on one line whatever the merged subject holds.
    std::string subject = mail.input.subject;
    // CR and LF in the merged subject become spaces, so the log line stays a single line.
    std::replace_if(
        subject.begin(), subject.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    log(std::to_string(mailNumber) + " " + LoadResString(text::SubjectLabel) + ": " + subject);
    compose::ComposedMessage& message = mail.message;
    if (!m_request.logPath.empty())
        log(message.recipientLog());
    log(text::MergingMailData);
    m_observer.counter(mailNumber, m_total);

    // A recipient line that is not single-byte text fails without any attempt. Ignore counts an
    // error and goes on, Ask goes on only on Ok, and Terminate or any other answer stops the run;
    // the result is Failed in every case.
    if (!app::IsSingleByteText(mail.input.recipientLine)) {
        log(text::DoubleByteAddress);
        switch (m_request.errorPolicy) {
        case ErrorPolicy::Ignore:
            ++m_errorCount;
            break;
        case ErrorPolicy::Ask:
            if (m_observer.askSkip(mailNumber, LoadResString(text::DoubleByteAddress)) ==
                SendObserver::SkipAnswer::Ok)
                ++m_errorCount;
            else
                m_cancel = true;
            break;
        case ErrorPolicy::Terminate:
            m_cancel = true;
            break;
        }
        if (cancelled())
            log(text::TransmissionTerminated);
        return MailResult::Failed;
    }

    bool retried = false;
    // A session the mail before left closed is opened again before the first attempt, which is not spent on
    // a closed session.
    bool needReconnect = !m_session.isConnected();
    // Only the first attempt uses the mail written ahead; std::exchange clears the flag, so a
    // retry serializes again into m_messageBytes.
    bool writtenAhead = mail.written || mail.writeError; // the first attempt sends what was written then
    for (;;) {
        if (cancelled()) {
            log(text::StoppedBeforeHandedOver);
            log(text::TerminatedByUser);
            log(text::TransmissionTerminated);
            return MailResult::NotSent;
        }
        if (needReconnect) {
            if (!reconnect()) {
                m_connectionLost = !cancelled();
                m_cancel = true;
                log(text::TransmissionTerminated);
                return MailResult::Failed;
            }
            needReconnect = false;
        }
        int code = 0;
        std::string description;
        bool temporary = false; // the server asked for the mail again later
        try {
            setStatus(LoadResString(text::StatusTransmitting));
            const std::string* bytes = &m_messageBytes;
            if (std::exchange(writtenAhead, false)) {
                if (mail.writeError)
                    std::rethrow_exception(mail.writeError);
                bytes = &mail.bytes;
            } else {
                message.serialize(m_cache, m_messageBytes);
            }
            // The gate runs inside sendMessage, so the journal intent is on disk before the server
            // can take the mail.
            m_session.sendMessage(message.envelopeFrom(), message.envelopeRecipients(), *bytes,
                                  beforeItIsTaken);
            log(text::TransmissionCompleted);
            // A stop that comes after the mail went through still leaves it Sent.
            if (cancelled())
                log(text::TransmissionTerminated);
            return MailResult::Sent;
        } catch (const compose::ComposeError& e) {
            // A missing allocated file, with sending-if-not-found off, fails the mail without
            // retry; dropping the session here makes the next mail's sendOne reconnect before its
            // first attempt.
            if (e.isFileNotFound() && !m_request.allocation.sendIfNotFound) {
                m_session.disconnect(false);
                log(text::AllocatedAttachmentMissing);
                return MailResult::Failed;
            }
            code = m_session.lastReplyCode();
            description = std::string(app::TrimEnd(e.what(), app::kLineEnds)) + "\n";
        } catch (const SmtpError& e) {
            // No answer to the final dot: the mail may have been delivered, so it is never retried
            // and its record is not written.
            if (e.unanswered()) {
                // Sending it again could deliver it twice: the user decides later.
                log(text::MayHaveBeenDelivered);
                if (cancelled())
                    log(text::TransmissionTerminated);
                return MailResult::Uncertain;
            }
            temporary = e.isTemporaryRefusal();
            code = e.failureCode();
            description = std::string(app::TrimEnd(e.what(), app::kLineEnds)) + "\n";
        }
        // kFailureStoppedByUser together with the cancel flag means the stop broke the command:
        // NotSent, so nothing is recorded.
        if (cancelled() && code == kFailureStoppedByUser) {
            // The user's stop broke the command before the server had the mail.
            log(text::StoppedBeforeHandedOver);
            log(text::TerminatedByUser);
            log(text::TransmissionTerminated);
            return MailResult::NotSent;
        }
        logFailure(code, description);
        if (cancelled()) { // a failure of its own as the stop came: recorded, never tried again
            log(text::TransmissionTerminated);
            return MailResult::Failed;
        }
        // Deferral returns nothing, and the caller queues the record.
        if (temporary && !cancelled() && onTemporaryRefusal == TemporaryRefusal::Defer) {
            log(text::MailDeferred);
            return std::nullopt;
        }
        // Marking the mail as already retried keeps DecideAfterFailure from offering the automatic
        // retry after reconnecting.
        if (temporary && onTemporaryRefusal == TemporaryRefusal::LastTry)
            retried = true; // the tries after the deferral were its retries
        // When the decision is to ask, the user's answer is fed back into DecideAfterFailure for
        // the final decision.
        FailureDecision decision = DecideAfterFailure(code, retried, m_request.errorPolicy);
        if (decision.next == FailureDecision::Next::AskUser) {
            log(decision.logTextId);
            const auto answer =
                m_observer.askRetry(mailNumber, code, std::string(app::TrimEnd(description, app::kLineEnds)));
            decision = DecideAfterFailure(code, retried, m_request.errorPolicy, answer);
        }
        if (decision.countsAsError)
            ++m_errorCount;
        if (decision.next == FailureDecision::Next::StopRun)
            m_cancel = true;
        if (decision.logTextId != 0)
            log(decision.logTextId);
        // A retry sets needReconnect, so the next pass reconnects before sending again. NextMail
        // waits first only when another mail of the run follows, so the last mail does not hold up
        // the end of the run.
        switch (decision.next) {
        case FailureDecision::Next::RetryAfterReconnect:
            retried = true;
            needReconnect = true;
            break;
        case FailureDecision::Next::NextMail:
            if (decision.waitsBeforeNext && moreMailsFollow(mailNumber))
                waitAfterFailure();
            return MailResult::Failed;
        case FailureDecision::Next::AskUser: // answered above
        case FailureDecision::Next::StopRun:
            return MailResult::Failed;
        }
    }
}

// The code is always logged; the explanation and the description only when ClassifySendFailure
// asks for them.
void CMailSendThread::logFailure(int code, const std::string& description) {
    log(LoadResString(text::TransmissionProblem) + " ( " + std::to_string(code) + " )");
    const SendFailureReport report = ClassifySendFailure(code);
    if (report.explanationId != 0)
        log(report.explanationId);
    if (report.logDescription)
        log(description);
}

} // namespace corvane::transmit
