/*
 * Runs one mailbox check, for returned mail or for unsubscribe requests, on a worker thread. Run
 * connects through a MailboxSession and reads each message's size and header. For each message,
 * examineReturnedMail or examineUnsubscribe gathers candidate addresses and decides whether the
 * mail should go. Run then applies the addresses to the database. It saves the database and, only
 * after a successful save, deletes the marked mails on the server. Status texts go to the observer
 * and, when a log file is set, to the log. Start, RequestStop and Wait drive the thread, and the
 * destructor stops and joins it.
 */
#include "mailbox/MailboxCheck.h"

#include "app/LogWriter.h"
#include "db/TDbData.h"
#include "mailbox/BounceDetector.h"
#include "mailbox/MailMessage.h"
#include "mailbox/Pop3Client.h"
#include "mailbox/Pop3Error.h"
#include "mailbox/UnsubscribeDetector.h"

#include <algorithm>

namespace corvane::mailbox {

namespace {

void AddUnique(std::vector<std::string>& list, const std::string& item) {
    // Keeps the first occurrence in its place; the linear search makes building a list quadratic
    // in its length.
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

/// QUIT at the end of a failed run; an error of it is of no interest any more.
void CloseQuietly(MailboxSession& session) {
    // Any std::exception while closing is swallowed, so it cannot replace the error already
    // reported.
    try {
        session.Disconnect(true);
    } catch (const std::exception&) {
    }
}

} // namespace

std::string CheckStatusText(CheckKind kind, CheckStatus status, std::string_view parameter,
                            bool recordsDeleted) {
    const std::string p(parameter);
    // The suffix closes the "(" opened for Completed and Stopped: a returned-mail check with count
    // "3" that deletes records reads "Completed (3 addresses were deleted from database)".
    const char* result = kind == CheckKind::Unsubscribe ? " addresses were moved to unsubscribed mail group)"
                         : recordsDeleted               ? " addresses were deleted from database)"
                                                        : " addresses were moved to Bounced Emails group)";
    switch (status) {
    case CheckStatus::Connecting:
        return "Connecting to Pop3 Server (" + p + ")...";
    case CheckStatus::Progressing:
        return "Progressing ...";
    case CheckStatus::Completed:
    case CheckStatus::Stopped: {
        const std::string word = status == CheckStatus::Completed ? "Completed" : "Stopped";
        return word + " (" + p + result;
    }
    case CheckStatus::Pop3Exception:
        return "An unexpected POP3 exception has occurred, Error: " + p;
    case CheckStatus::CannotConnect:
        return "Cannot connect to POP server, check POP server settings.";
    case CheckStatus::ReturnedMailSettingsMissing:
        return "Please enter your POP/IMAP server settings in the Server Settings dialog.";
    case CheckStatus::UnsubscribeSettingsMissing:
        return "Please input the information required to use the Unsubscribe function in the Preferences "
               "dialog.";
    }
    // Reached only for a status value outside the listed cases.
    return {};
}

MailboxCheck::MailboxCheck(Pop3Account account, ReturnedMailOptions options, db::TDbData& database,
                           CheckObserver& observer)
    : m_kind(CheckKind::ReturnedMail), m_account(std::move(account)), m_bounce(std::move(options)),
      m_detector(m_bounce.phrases), m_db(database), m_observer(observer) {}

MailboxCheck::MailboxCheck(Pop3Account account, UnsubscribeOptions options, db::TDbData& database,
                           CheckObserver& observer)
    : m_kind(CheckKind::Unsubscribe), m_account(std::move(account)), m_unsubscribe(std::move(options)),
      m_detector({}), m_db(database), m_observer(observer) {}

MailboxCheck::~MailboxCheck() {
    // Stop comes before join so that a running check ends at its next stop test rather than
    // reading every message first.
    RequestStop();
    Wait();
}

void MailboxCheck::Start() {
    // A second Start while a thread is joinable does nothing; after Wait, a new check can be
    // started.
    if (m_thread.joinable())
        return;
    // m_result is written on the worker thread; the join in Wait orders that write before anything
    // the waiting thread reads afterwards.
    m_thread = std::jthread([this](std::stop_token stop) { m_result = Run(stop); });
}

void MailboxCheck::RequestStop() {
    m_thread.request_stop();
}

void MailboxCheck::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void MailboxCheck::log(std::string_view text) const {
    if (!m_logFile.empty())
        app::AppendLogLine(m_logFile, text);
}

void MailboxCheck::show(CheckResult& result, CheckStatus status, std::string_view parameter,
                        std::string_view note) {
    result.status = status;
    result.text = CheckStatusText(m_kind, status, parameter,
                                  m_kind == CheckKind::ReturnedMail && !m_bounce.moveBouncedRecipient);
    result.text += note;
    // Every status but Completed is a warning, Progressing included.
    result.warning = status != CheckStatus::Completed;
    // Progressing is not logged, so the log gets state changes and not one line per message.
    if (status != CheckStatus::Progressing)
        log(result.text);
    m_observer.showStatus(status, result.text);
}

bool MailboxCheck::settingsComplete() const {
    return m_account.IsComplete();
}

bool MailboxCheck::deletesMail() const {
    return m_kind == CheckKind::ReturnedMail ? m_bounce.delBouncedEmail : m_unsubscribe.deleteAfterCheck;
}

std::unique_ptr<MailboxSession> MailboxCheck::openSession() const {
    // A set m_factory supplies the session, otherwise a Pop3Client is made; a failing Connect
    // throws to the caller.
    std::unique_ptr<MailboxSession> session = m_factory ? m_factory() : std::make_unique<Pop3Client>();
    session->Connect(m_account);
    return session;
}

std::vector<std::string> MailboxCheck::readUniqueIds(std::unique_ptr<MailboxSession>& session,
                                                     MailboxStat& stat) const {
    try {
        std::vector<std::string> ids = session->UniqueIds();
        // Unique ids are used only when their count matches STAT, so ids[n - 1] belongs to message
        // n.
        if (static_cast<int>(ids.size()) == stat.count)
            return ids;
        log("The server's unique ids do not match its message count; mails are found again by Message-ID.");
    } catch (const Pop3Error& e) {
        // Only a refused command is handled here; other POP3 errors reach the outer catch of Run.
        if (e.kind() != Pop3ErrorKind::Command)
            throw;
        log(e.what());
    }
    // A refused command has cost the connection (see Pop3Client): a new session reads the messages.
    session->Disconnect(false);
    // The caller's pointer now holds the new session, and stat is read again from it. The empty
    // result leaves later deletions to identify mails by Message-ID.
    session = openSession();
    session->Noop();
    stat = session->Stat();
    return {};
}

CheckResult MailboxCheck::Run(std::stop_token stop) {
    CheckResult result;
    auto finish = [&] {
        // Records whether a stop was asked, even one that came after every message had been read.
        result.stopRequested = stop.stop_requested();
        m_observer.finished(result);
        return result;
    };
    if (!m_logFile.empty())
        app::SetLogSwitch(true); // the log is not emptied: a check adds to it
    if (!settingsComplete()) {
        show(result,
             m_kind == CheckKind::ReturnedMail ? CheckStatus::ReturnedMailSettingsMissing
                                               : CheckStatus::UnsubscribeSettingsMissing,
             {});
        return finish();
    }
    show(result, CheckStatus::Connecting, m_account.server);
    m_observer.setPosition(0);
    std::unique_ptr<MailboxSession> session;
    try {
        session = openSession();
    } catch (const std::exception& e) {
        result.errorText = e.what();
        show(result, CheckStatus::CannotConnect, {});
        log(e.what());
        return finish();
    }

    try {
        session->Noop();
        MailboxStat stat = session->Stat();
        const std::vector<std::string> uids =
            deletesMail() ? readUniqueIds(session, stat) : std::vector<std::string>{};
        // Loaded once per run; both examine methods and applyToDatabase look addresses up in it.
        m_addresses = m_db.LoadAddressLookup();
        int first = 1;
        if (m_kind == CheckKind::Unsubscribe && !m_unsubscribe.checkAllMail) {
            // With 50 messages and lastMails 10, first is 41 and the range is 10. A negative
            // lastMails counts as 0, and then the loop reads nothing. With lastMails 100, the
            // value is clamped to 50 and first is 1.
            const int newest = std::min(std::max(m_unsubscribe.lastMails, 0), stat.count);
            first = stat.count - newest + 1;
        }
        m_observer.setRange(stat.count - first + 1);
        int position = 0;
        bool unreadable = false;
        std::vector<MailIdentity> toDelete;
        int n = first;
        // The stop is tested before each message; what was found up to then is still applied.
        for (; n <= stat.count && !stop.stop_requested(); ++n) {
            show(result, CheckStatus::Progressing, {});
            std::string header;
            std::int64_t size = 0;
            try {
                size = session->GetMessageSize(n);
                header = session->GetMessageHeader(n);
            } catch (const Pop3Error& e) {
                result.errorText = e.what();
                log(e.what());
                unreadable = true;
                // A failed header read ends the loop. Unsubscribe checks then stop below, while
                // returned-mail checks still apply and delete what was gathered.
                break;
            }
            const bool remove = m_kind == CheckKind::ReturnedMail
                                    ? examineReturnedMail(*session, n, header, result.addresses)
                                    : examineUnsubscribe(header, result.addresses);
            if (remove && deletesMail()) {
                // Without unique ids the identity has an empty uid, so the Message-ID and size are
                // what identify the mail.
                const std::string uid = uids.empty() ? std::string() : uids[static_cast<size_t>(n - 1)];
                toDelete.push_back({n, uid, MailMessage(header).Header("Message-ID"), size});
            }
            m_observer.setPosition(++position);
        }
        if (unreadable && m_kind == CheckKind::Unsubscribe) {
            // No database change: the request list may be incomplete.
            show(result, CheckStatus::Pop3Exception, "Out of mail array");
            CloseQuietly(*session);
            return finish();
        }
        // The step is reported with the number of candidates, not of changed records.
        m_observer.stepReached(CheckStep::Applying, static_cast<int>(result.addresses.size()));
        result.count = applyToDatabase(result.addresses);
        if (toDelete.empty()) {
            // With nothing to delete the session quits before the save; with deletions the save
            // has to come first, in finishDeletions.
            session->Disconnect(true);
            makeDurable(result);
        } else {
            finishDeletions(result, session, toDelete);
        }
        // A stop that came after the last message was read did not cut the check short: everything was
        // applied, saved and deleted as in a check that ran to its end, and the words say so. Either way
        // they say how many processed mails were deleted on the server.
        const bool readAll = n > stat.count;
        // With 20 messages, a stop after message 12 leaves n at 13 and gives Stopped. A stop after
        // message 20 leaves n at 21 and gives Completed with the note.
        const bool cutShort = stop.stop_requested() && !readAll && !unreadable;
        std::string note;
        if (stop.stop_requested() && readAll)
            note = ". The stop came after every message had been read, so the check was finished";
        // With three deletions the note ends in "3 processed mails were deleted on the server."
        if (stop.stop_requested() && result.mailsDeleted > 0)
            note += (note.empty() ? ". " : ": ") + std::to_string(result.mailsDeleted) +
                    " processed mails were deleted on the server";
        if (!note.empty())
            note += ".";
        show(result, cutShort ? CheckStatus::Stopped : CheckStatus::Completed, std::to_string(result.count),
             note);
    } catch (const std::exception& e) { // a POP3 error, or anything else that must not end the thread
        result.errorText = e.what();
        show(result, CheckStatus::Pop3Exception, e.what());
        CloseQuietly(*session);
    }
    return finish();
}

bool MailboxCheck::makeDurable(CheckResult& result) const {
    m_observer.stepReached(CheckStep::MakeDurable, result.count);
    // Without a save function nothing is saved, and the false result keeps every mail on the
    // server.
    if (!m_makeDurable) {
        result.keptReason = "the changes of the database were not saved";
        return false;
    }
    std::string error;
    result.durable = m_makeDurable(error);
    if (!result.durable) {
        result.keptReason = "the database could not be saved: " + error;
        log(result.keptReason);
    }
    return result.durable;
}

void MailboxCheck::finishDeletions(CheckResult& result, std::unique_ptr<MailboxSession>& session,
                                   const std::vector<MailIdentity>& mails) {
    result.mailsToDelete = static_cast<int>(mails.size());
    // The server's inactivity timer starts anew, so that the session is likely to outlive the save.
    try {
        // A failed NOOP is only logged; the save and deletion still go ahead.
        session->Noop();
    } catch (const Pop3Error& e) {
        log(e.what());
    }
    // Deletion follows only a successful save, so no mail is removed on the server for database
    // changes that were not saved.
    if (!makeDurable(result)) {
        CloseQuietly(*session); // no deletion was asked for in this session: QUIT removes nothing
        return;
    }
    m_observer.stepReached(CheckStep::Deleting, result.mailsToDelete);
    const DeletionOutcome outcome =
        DeleteAppliedMails(mails, session.get(), [this] { return openSession(); });
    result.mailsDeleted = outcome.deleted;
    if (!outcome.error.empty()) {
        result.keptReason = outcome.error;
        log(outcome.error);
    }
}

bool MailboxCheck::examineReturnedMail(MailboxSession& session, int n, const std::string& header,
                                       std::vector<std::string>& found) const {
    auto retrieve = [&]() -> std::string {
        try {
            // A failed RETR gives an empty text, which leaves the report search with nothing to
            // search.
            return session.Retrieve(n);
        } catch (const Pop3Error& e) { // this message is passed over
            log(e.what());
            return {};
        }
    };
    // Candidates are looked up exactly as found; no case folding is done here.
    auto exists = [&](const std::string& address) { return m_addresses.contains(address); };
    const BounceFindings findings = m_detector.Examine(MailMessage(header), retrieve, exists);
    for (const auto& c : findings.candidates)
        AddUnique(found, c);
    // Only a mail naming an address of the database is marked for deletion.
    return findings.knownAddress;
}

bool MailboxCheck::examineUnsubscribe(const std::string& header, std::vector<std::string>& found) const {
    const MailMessage message(header);
    // With useAllMail every message counts as a request; otherwise the keyword is sought in the
    // raw, undecoded Subject.
    if (!m_unsubscribe.useAllMail &&
        !HoldsUnsubscribeKeyword(message.RawHeader("Subject"), m_unsubscribe.keyword))
        return false;
    const std::string sender = AddressForm(message.Header("From"));
    if (sender.empty())
        return false;
    // The sender is gathered even when it is unknown, but the mail is marked for deletion only
    // when the database holds the address.
    AddUnique(found, sender);
    return m_addresses.contains(sender);
}

int MailboxCheck::applyToDatabase(const std::vector<std::string>& addresses) const {
    int count = 0;
    for (const auto& address : addresses) {
        // Empty addresses are skipped; the count is of addresses for which the database reported a
        // change, not of records.
        if (address.empty())
            continue;
        const std::vector<int> ids = m_addresses.find(address);
        const bool acted = m_kind == CheckKind::ReturnedMail
                               ? m_db.MoveRecordsToBounced(ids, m_bounce.moveBouncedRecipient)
                               : m_db.MoveRecordsToUnsubscribe(ids);
        if (acted)
            ++count;
    }
    return count;
}

} // namespace corvane::mailbox
