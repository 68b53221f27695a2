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
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

/// QUIT at the end of a failed run; an error of it is of no interest any more.
void CloseQuietly(MailboxSession& session) {
    try {
        session.Disconnect(true);
    } catch (const std::exception&) {
    }
}

} // namespace

std::string CheckStatusText(CheckKind kind, CheckStatus status, std::string_view parameter,
                            bool recordsDeleted) {
    const std::string p(parameter);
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
        return "An unexpected POP3 exception has occured, Error: " + p;
    case CheckStatus::CannotConnect:
        return "Cannot connect to POP server, check POP server settings.";
    case CheckStatus::ReturnedMailSettingsMissing:
        return "Please enter your POP/IMAP server settings in the Server Settings dialog.";
    case CheckStatus::UnsubscribeSettingsMissing:
        return "Please input the information required to use the Unsubscribe function in the Preferences "
               "dialog.";
    }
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
    RequestStop();
    Wait();
}

void MailboxCheck::Start() {
    if (m_thread.joinable())
        return;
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

void MailboxCheck::show(CheckResult& result, CheckStatus status, std::string_view parameter) {
    result.status = status;
    result.text = CheckStatusText(m_kind, status, parameter,
                                  m_kind == CheckKind::ReturnedMail && !m_bounce.moveBouncedRecipient);
    result.warning = status != CheckStatus::Completed;
    if (status != CheckStatus::Progressing)
        log(result.text);
    m_observer.showStatus(status, result.text);
}

bool MailboxCheck::settingsComplete() const {
    return m_account.IsComplete();
}

CheckResult MailboxCheck::Run(std::stop_token stop) {
    CheckResult result;
    auto finish = [&] {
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
    std::unique_ptr<MailboxSession> session = m_factory ? m_factory() : std::make_unique<Pop3Client>();
    try {
        session->Connect(m_account);
    } catch (const std::exception& e) {
        result.errorText = e.what();
        show(result, CheckStatus::CannotConnect, {});
        log(e.what());
        return finish();
    }

    try {
        session->Noop();
        const MailboxStat stat = session->Stat();
        int first = 1;
        if (m_kind == CheckKind::Unsubscribe && !m_unsubscribe.checkAllMail) {
            const int newest = std::min(std::max(m_unsubscribe.lastMails, 0), stat.count);
            first = stat.count - newest + 1;
        }
        m_observer.setRange(stat.count - first + 1);
        int position = 0;
        bool unreadable = false;
        for (int n = first; n <= stat.count && !stop.stop_requested(); ++n) {
            show(result, CheckStatus::Progressing, {});
            std::string header;
            try {
                (void)session->GetMessageSize(n);
                header = session->GetMessageHeader(n);
            } catch (const Pop3Error& e) {
                result.errorText = e.what();
                log(e.what());
                unreadable = true;
                break;
            }
            if (m_kind == CheckKind::ReturnedMail)
                examineReturnedMail(*session, n, header, result.addresses);
            else
                examineUnsubscribe(*session, n, header, result.addresses);
            m_observer.setPosition(++position);
        }
        if (unreadable && m_kind == CheckKind::Unsubscribe) {
            // No database change: the request list may be incomplete.
            show(result, CheckStatus::Pop3Exception, "Out of mail array");
            CloseQuietly(*session);
            return finish();
        }
        result.count = applyToDatabase(result.addresses);
        session->Disconnect(true);
        show(result, stop.stop_requested() ? CheckStatus::Stopped : CheckStatus::Completed,
             std::to_string(result.count));
    } catch (const std::exception& e) { // a POP3 error, or anything else that must not end the thread
        result.errorText = e.what();
        show(result, CheckStatus::Pop3Exception, e.what());
        CloseQuietly(*session);
    }
    return finish();
}

void MailboxCheck::examineReturnedMail(MailboxSession& session, int n, const std::string& header,
                                       std::vector<std::string>& found) const {
    auto retrieve = [&]() -> std::string {
        try {
            return session.Retrieve(n);
        } catch (const Pop3Error& e) { // this message is passed over
            log(e.what());
            return {};
        }
    };
    auto exists = [&](const std::string& address) { return m_db.AddressExists(address); };
    const BounceFindings findings = m_detector.Examine(MailMessage(header), retrieve, exists);
    for (const auto& c : findings.candidates)
        AddUnique(found, c);
    if (m_bounce.delBouncedEmail && findings.knownAddress) {
        try {
            session.Delete(n);
        } catch (const Pop3Error& e) { // a refused deletion leaves the mail on the server
            log(e.what());
        }
    }
}

void MailboxCheck::examineUnsubscribe(MailboxSession& session, int n, const std::string& header,
                                      std::vector<std::string>& found) const {
    const MailMessage message(header);
    if (!m_unsubscribe.useAllMail &&
        !HoldsUnsubscribeKeyword(message.RawHeader("Subject"), m_unsubscribe.keyword))
        return;
    const std::string sender = AddressForm(message.Header("From"));
    if (sender.empty())
        return;
    AddUnique(found, sender);
    if (m_unsubscribe.deleteAfterCheck && m_db.AddressExists(sender))
        session.Delete(n);
}

int MailboxCheck::applyToDatabase(const std::vector<std::string>& addresses) const {
    int count = 0;
    for (const auto& address : addresses) {
        const bool acted = m_kind == CheckKind::ReturnedMail
                               ? m_db.MoveAddressToBounced(address, m_bounce.moveBouncedRecipient)
                               : m_db.MoveAddressToUnsubscribe(address);
        if (acted)
            ++count;
    }
    return count;
}

} // namespace corvane::mailbox
