#pragma once
// The server settings kept with one mail project. Where its SMTP server, POP3 server, user ID or password is
// set it overrides the standard settings when sending (see EffectiveServerSettings); a project file stores
// only those four texts.

#include <string>

namespace corvane::mail {

/// The project's server record; the numbers mean what the ServerEntry fields of the same names mean. Texts
/// are UTF-8, the password is held decoded.
struct ProjectServerSettings {
    std::string smtpServer;
    std::string popServer;
    std::string userId;
    std::string password;
    int authType = 0; ///< carried unchanged
    int smtpPort = 25;
    int smtpVerifMethod = -1;
    int smtpAuthType = 0;
    std::string smtpUserName;
    std::string smtpPassword;
    int smtpConnectionType = 0;

    bool operator==(const ProjectServerSettings&) const = default;
};

} // namespace corvane::mail
