#pragma once
// Opening the SMTP session of a transmission, with the fallback to the usual ports when the configured one
// does not answer.

#include "transmit/SmtpSession.h"
#include "transmit/SmtpSettings.h"

#include <filesystem>

namespace corvane::transmit {

/// Connects `session` with the effective settings, writing "Connected to SMTP server." or "Unable to
/// connect to SMTP server." with " ( server:port / label )" to the log at `logPath` for every attempt.
/// After a failure it tries the next usual port not tried yet: 25 then 26 without authentication on a
/// plain connection, 465 for TLS from the start, 587 for STARTTLS or an authenticated plain connection.
/// A failure caused by the server's certificate adds a line with the error's text; an attempt stopped by a
/// disconnect from another thread ends the fallback. Never raises; returns session.isConnected().
bool ConnectSmtp(SmtpSession& session, const SmtpSettings& settings, const std::filesystem::path& logPath);

/// The port to try after a failed attempt, or 0 to give up. `tried` tells whether a port has been tried.
template <typename TriedFn>
[[nodiscard]] int NextSmtpFallbackPort(SmtpAuthMethod method, SmtpConnectionType type, TriedFn tried) {
    if (type == SmtpConnectionType::Tls)
        return tried(465) ? 0 : 465;
    if (type == SmtpConnectionType::Plain && method == SmtpAuthMethod::None) {
        if (!tried(25))
            return 25;
        return tried(26) ? 0 : 26;
    }
    return tried(587) ? 0 : 587;
}

} // namespace corvane::transmit
