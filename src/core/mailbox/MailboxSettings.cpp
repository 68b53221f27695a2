/*
 * Builds the POP3 account and option structs of the two mailbox checks from the settings, and runs
 * the connection test of the POP3 server dialogs. The two account builders copy server, port,
 * user, password and the two TLS switches, leaving caFile empty so the system's certificate store
 * applies. The completeness checks build the account and ask it, and the option builders turn the
 * integer switches into booleans. The test connects and QUITs once through a session from the
 * factory or a new Pop3Client.
 */
#include "mailbox/MailboxSettings.h"

#include "app/LogWriter.h"
#include "mailbox/Pop3Client.h"
#include "mailbox/Pop3Error.h"

namespace corvane::mailbox {

Pop3Account ReturnedMailAccount(const settings::Settings& s) {
    Pop3Account a;
    a.server = s.popServer;
    a.port = s.popPort;
    a.user = s.userId;
    a.password = s.password;
    // Any non-zero setting value means implicit TLS (pop3s); zero means plain POP3.
    a.implicitTls = s.popSsl != 0;
    a.allowUntrustedCert = s.popAllowUntrustedCert;
    return a;
}

Pop3Account UnsubscribeAccount(const settings::Settings& s) {
    Pop3Account a;
    a.server = s.unsubscribeAddr;
    a.port = s.unsubscribePort;
    a.user = s.unsubscribeId;
    a.password = s.unsubscribePw;
    a.implicitTls = s.unsubscribeSsl != 0;
    a.allowUntrustedCert = s.unsubscribeAllowUntrustedCert;
    return a;
}

bool ReturnedMailSettingsComplete(const settings::Settings& s) {
    return ReturnedMailAccount(s).IsComplete();
}

bool UnsubscribeSettingsComplete(const settings::Settings& s) {
    // A complete mailbox is not enough here: the unsubscribe check also needs a stop mail address.
    return UnsubscribeAccount(s).IsComplete() && !s.unsubscribeStopMail.empty();
}

ReturnedMailOptions ReturnedMailOptionsOf(const settings::Settings& s, std::vector<std::string> phrases) {
    ReturnedMailOptions o;
    o.moveBouncedRecipient = s.moveBouncedRecipient != 0;
    o.delBouncedEmail = s.delBouncedEmail != 0;
    o.phrases = std::move(phrases);
    return o;
}

UnsubscribeOptions UnsubscribeOptionsOf(const settings::Settings& s) {
    UnsubscribeOptions o;
    o.useAllMail = s.useAllMail != 0;
    o.keyword = s.unsubscribeEmailSubjectIncluding;
    o.checkAllMail = s.checkAllMail != 0;
    o.lastMails = s.lastMails;
    o.deleteAfterCheck = s.deleteAfterCheck != 0;
    return o;
}

Pop3TestResult TestPop3Connection(const Pop3Account& account, const std::filesystem::path& logFile,
                                  const MailboxCheck::SessionFactory& factory) {
    // The log is emptied and switched on before connecting, so afterwards it holds only this test.
    app::ResetLogFile(logFile);
    app::SetLogSwitch(true);
    Pop3TestResult result;
    std::unique_ptr<MailboxSession> session = factory ? factory() : std::make_unique<Pop3Client>();
    try {
        session->Connect(account);
        // A QUIT answered with an error still raises Pop3Error here, so the test counts as failed
        // even though the log-in worked.
        session->Disconnect(true);
        result.connected = true;
    } catch (const Pop3Error& e) {
        result.errorText = e.what();
        // Only server, port and user are written, never the password; an exception other than
        // Pop3Error is not caught and leaves the log without these lines.
        app::AppendLogLine(logFile, "Unable to connect to POP3 server. ( " + account.server + ":" +
                                        std::to_string(account.port) + " / " + account.user + " )");
        app::AppendLogLine(logFile, result.errorText);
    }
    return result;
}

} // namespace corvane::mailbox
