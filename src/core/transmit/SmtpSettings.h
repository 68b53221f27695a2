#pragma once
// The SMTP values a transmission uses and the choice of authentication made from them.

#include <string>

namespace corvane::transmit {

/// How the session authenticates. The numbers are the ones the settings and the server dialogs use.
enum class SmtpAuthMethod {
    None = 0,
    CramMd5 = 1,
    Login = 2,
    Automatic = 5, ///< the best method the server announces: NTLM, CRAM-MD5, LOGIN, PLAIN; none if none
};

/// How the connection is protected.
enum class SmtpConnectionType {
    Plain = 0,
    Tls = 1,      ///< TLS from the start ("SSL")
    StartTls = 2, ///< plain, upgraded with STARTTLS
};

/// The effective SMTP settings of a transmission: the standard server entry with the project's server,
/// user ID and password where the project sets them. Texts are UTF-8; passwords decoded.
struct SmtpSettings {
    std::string smtpServer;
    std::string userId;   ///< used (unauthenticated) when SMTP authentication is off
    std::string password; ///< goes with userId
    int smtpPort = 25;
    int smtpVerifMethod = 0; ///< 0 password (LOGIN), 1 CRAM-MD5, other: automatic
    int smtpAuthType = 0;    ///< 0 no authentication, anything else authenticates
    std::string smtpUserName;
    std::string smtpPassword;
    int smtpConnectionType = 0;          ///< 1 TLS from the start, 2 STARTTLS, other values plain
    bool smtpAllowUntrustedCert = false; ///< SETUP "SMTPAllowUntrustedCert": skip certificate checks
};

/// The authentication and connection type of one connection attempt, and the label the log shows.
struct SmtpAuthChoice {
    SmtpAuthMethod method = SmtpAuthMethod::None;
    std::string user;
    std::string password;
    SmtpConnectionType connectionType = SmtpConnectionType::Plain;
    std::string logLabel; ///< string 506 "No Auth" or 508 "SMTP"
};

/// Chooses method, credentials and connection type from the settings: no authentication when
/// smtpAuthType is 0; otherwise the automatic method under TLS or STARTTLS, and on a plain connection
/// LOGIN (verification method 0), CRAM-MD5 (1) or automatic (any other value).
[[nodiscard]] SmtpAuthChoice ChooseSmtpAuth(const SmtpSettings& settings);

/// The connection type for a stored number: 1 and 2 as they are, every other value plain.
[[nodiscard]] SmtpConnectionType SmtpConnectionTypeFrom(int value);

} // namespace corvane::transmit
