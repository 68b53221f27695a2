#pragma once
// Which mailbox and options each check takes from the settings, and the POP3 connection test of the
// POP3 server dialogs.

#include "mailbox/MailboxCheck.h"
#include "mailbox/MailboxSession.h"
#include "settings/Settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::mailbox {

/// The returned-mail mailbox: POPServer, POPPort, UserID, Password (decoded), POPSSL and
/// POPAllowUntrustedCert of the standard settings.
[[nodiscard]] Pop3Account ReturnedMailAccount(const settings::Settings& s);

/// The unsubscribe mailbox: "Addr", "Port", "ID", "PW", "SSL" and "AllowUntrustedCert" of section
/// "UNSUBSCRIBE".
[[nodiscard]] Pop3Account UnsubscribeAccount(const settings::Settings& s);

/// The returned-mail check may start: server, user and password set and the port from 1 to 65535.
[[nodiscard]] bool ReturnedMailSettingsComplete(const settings::Settings& s);

/// The unsubscribe check may start: its mailbox complete and a stop mail address set.
[[nodiscard]] bool UnsubscribeSettingsComplete(const settings::Settings& s);

/// "MoveBouncedRecipient" and "DelBouncedEmail" with the given phrases.
[[nodiscard]] ReturnedMailOptions ReturnedMailOptionsOf(const settings::Settings& s,
                                                        std::vector<std::string> phrases);

/// "UseAllMail", "UnsubscribeEmailSubjectIncluding", "CheckAllMail", "LastMails", "DeleteAfterCheck".
[[nodiscard]] UnsubscribeOptions UnsubscribeOptionsOf(const settings::Settings& s);

/// Texts of the connection test.
inline constexpr const char* Pop3TestFailedText = "Could not connect to POP3 server.";
inline constexpr const char* Pop3TestSucceededText = "Successfully connected to POP3 Server";

/// Outcome of the connection test; errorText is the POP3 error when it failed.
struct Pop3TestResult {
    bool connected = false;
    std::string errorText;
};

/// The "Connection Test" of the POP3 server dialogs: empties the log at `logFile` and switches logging
/// on, connects and QUITs. A failure is logged as "Unable to connect to POP3 server. ( server:port / user )"
/// and a second line with the error; the password never. The caller shows the boxes.
[[nodiscard]] Pop3TestResult TestPop3Connection(const Pop3Account& account,
                                                const std::filesystem::path& logFile,
                                                const MailboxCheck::SessionFactory& factory = {});

} // namespace corvane::mailbox
