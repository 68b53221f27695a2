#pragma once
// Follows the SMTP dialogue of one session from the command and reply lines libcurl reports, so that a
// failed transfer can be told apart by the step that failed and the reply the server gave.

#include "transmit/SmtpError.h"
#include "transmit/SmtpSettings.h"

#include <string>
#include <string_view>

namespace corvane::transmit {

/// The facts of a failed transfer that the trace cannot see itself.
struct TransferFailure {
    int curlCode = 0;       ///< the CURLcode of the transfer
    std::string curlDetail; ///< libcurl's error text (its error buffer)
    int systemError = 0;    ///< errno of the last socket failure (0: orderly end of stream or none)
    bool timedOut = false;  ///< our own idle time-out ended the transfer
    bool cancelled = false; ///< a disconnect from another thread ended the transfer
};

/// The protocol state of a session as seen from its command and reply lines. It remembers which command
/// was sent last and whether its reply has arrived, never the text of a line it sent (those carry the
/// credentials of AUTH). The last complete reply stays across transfers; everything else is per transfer.
class SmtpProtocolTrace {
public:
    /// Which command the dialogue is at.
    enum class Step {
        Greeting,
        Ehlo,
        Helo,
        StartTls,
        AuthLogin,
        AuthLoginUser,
        AuthLoginPassword,
        AuthPlain,
        AuthCramMd5,
        AuthCramMd5Digest,
        AuthNtlm,
        AuthOther,
        Mail,
        Rcpt,
        Data,
        Message,
        Noop,
        Other,
    };

    /// A transfer starts: the first thing awaited is a greeting (on a new connection) or the reply to the
    /// first command (on a kept one). `tlsFromStart` for implicit TLS.
    void startTransfer(bool tlsFromStart);
    /// A command line the client sent (with or without its line end).
    void commandSent(std::string_view line);
    /// One reply line the server sent (with or without its line end).
    void replyLineReceived(std::string_view line);

    [[nodiscard]] Step step() const { return m_step; }
    /// True while the reply to the last command has not (completely) arrived.
    [[nodiscard]] bool awaitingReply() const { return m_awaitingReply; }
    /// The code of the last complete reply (0 before the first). Replies to QUIT are not taken.
    [[nodiscard]] int lastReplyCode() const { return m_lastCode; }
    /// The last complete reply, its lines joined by CR LF, without the final line end.
    [[nodiscard]] const std::string& lastReplyText() const { return m_lastText; }
    /// True once the connection of this transfer runs over TLS.
    [[nodiscard]] bool tlsActive() const { return m_tls; }

    /// The error that describes a failed transfer, from the step, the last reply and `failure`.
    /// `method` picks the text when the server offered no method the session may use.
    [[nodiscard]] SmtpError error(const TransferFailure& failure, SmtpAuthMethod method) const;

private:
    [[nodiscard]] bool inAuthentication() const;
    [[nodiscard]] SmtpError refusal(SmtpErrc code) const;

    Step m_step = Step::Greeting;
    bool m_awaitingReply = true;
    bool m_continuationAsked = false; ///< the last reply was 334: the next line sent answers it
    bool m_quitting = false;
    bool m_tls = false;
    std::string m_pending; ///< lines of a reply still in progress
    int m_lastCode = 0;
    std::string m_lastText;
};

} // namespace corvane::transmit
