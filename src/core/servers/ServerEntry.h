#pragma once
// One complete server configuration: sender, SMTP server with its authentication and encryption, and the
// POP3 mailbox. The standard settings of the program are one ServerEntry; the server list holds up to 100.

#include <string>

namespace corvane::servers {

/// A server configuration. Texts are UTF-8; passwords are held decoded (they are encoded only where the
/// entry is written to the settings file). A new entry has empty texts, SMTP port 25, no authentication
/// method chosen (-1) and 0 in every other number.
struct ServerEntry {
    std::string name;           ///< sender's name
    std::string from;           ///< sender's mail address
    std::string smtpServer;     ///< SMTP host name or address
    int popPort = 0;            ///< POP3 port
    int popSsl = 0;             ///< 1: POP3 over implicit TLS
    std::string popServer;      ///< POP3 host
    std::string userId;         ///< POP3 user ID
    std::string password;       ///< POP3 password
    int authType = 0;           ///< POP3 authentication type; carried unchanged
    int smtpPort = 25;          ///< SMTP port
    int smtpVerifMethod = -1;   ///< 0 "Password", 1 "Cram-Md5", -1 none chosen
    int smtpAuthType = 0;       ///< 0 none, 5 user name and password (4 reads like 5), 6 POP3 before SMTP
    std::string smtpUserName;   ///< SMTP user name
    std::string smtpPassword;   ///< SMTP password
    std::string replyTo;        ///< reply-to address
    int smtpConnectionType = 0; ///< 0 plain, 1 implicit TLS, 2 STARTTLS

    bool operator==(const ServerEntry&) const = default;
};

} // namespace corvane::servers
