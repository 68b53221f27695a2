#pragma once
// The error every failing SMTP session operation raises: what went wrong in our terms, kept apart from the
// server's own last reply.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace corvane::transmit {

/// What failed. Most values name the protocol step whose reply was refused; the rest are failures below the
/// protocol (connection, TLS, time-out, stop by the user) or of the caller's input.
enum class SmtpErrc {
    ConnectFailed,     ///< the TCP connection could not be made (host unknown, refused, bad host text)
    Greeting,          ///< the greeting was not 220 (string 257)
    Ehlo,              ///< EHLO refused, or the EHLO answer offers no usable AUTH method (258)
    Helo,              ///< HELO refused (259)
    StartTls,          ///< STARTTLS refused or not offered (630)
    TlsSetup,          ///< the TLS layer could not be created (625)
    TlsHandshake,      ///< the TLS handshake failed (631)
    Certificate,       ///< the server's certificate or host name was not accepted (631, says so)
    TlsReceive,        ///< receiving over TLS failed (629)
    TlsSend,           ///< sending over TLS failed (632)
    AuthLogin,         ///< AUTH LOGIN refused (272)
    AuthLoginUser,     ///< the user name of AUTH LOGIN refused (274)
    AuthLoginPassword, ///< the password of AUTH LOGIN refused (276)
    AuthPlain,         ///< AUTH PLAIN refused (277)
    AuthCramMd5,       ///< AUTH CRAM-MD5 refused (278)
    AuthCramMd5Digest, ///< the CRAM-MD5 digest refused (279)
    AuthNtlm,          ///< an NTLM step refused (516)
    MailFrom,          ///< MAIL FROM refused (261)
    RcptTo,            ///< a recipient refused (270)
    Data,              ///< DATA refused (262)
    EndOfMessage,      ///< the message refused after its end (266)
    UnexpectedReply,   ///< any other command refused
    ServerClosed,      ///< the server closed the connection while a reply was awaited (271)
    ConnectionLost,    ///< the connection broke (reset, write failure)
    Timeout,           ///< no progress for the session's time-out
    Cancelled,         ///< a not-graceful disconnect from another thread stopped the command
    NotConnected,      ///< a message was handed to a closed session
    InvalidAddress,    ///< a sender or recipient address that cannot go into a command
};

/// Special failure codes that are not SMTP replies; the send loop classifies a failure by them.
inline constexpr int kFailureTimeout = 999;             ///< no progress for the session's time-out
inline constexpr int kFailureCannotConnect = -996;      ///< no connection could be made
inline constexpr int kFailureDisconnected = -997;       ///< the connection broke or the session was closed
inline constexpr int kFailureAttachmentNotFound = -998; ///< a file to attach was missing: the run ends
inline constexpr int kFailureStoppedByUser = -999;      ///< the user's stop broke the command: the run ends

/// A failed session operation. what() is our description (a string-table text with the last reply filled
/// in, or the system's text for socket errors); the server's last reply stays apart in replyText/replyCode.
class SmtpError : public std::runtime_error {
public:
    /// `failureCode` is the reply code, or one of the special kFailure codes for failures without one.
    /// `systemError` is the errno behind a socket-level failure (0 when none).
    SmtpError(SmtpErrc code, const std::string& message, int replyCode, std::string replyText,
              int failureCode, int systemError = 0);

    [[nodiscard]] SmtpErrc code() const { return m_code; }
    /// The three-digit code of the server's last reply (0 before the first reply).
    [[nodiscard]] int replyCode() const { return m_replyCode; }
    /// The server's last reply, all its lines, without the final line end.
    [[nodiscard]] const std::string& replyText() const { return m_replyText; }
    /// The code the send loop classifies by: one of the special kFailure codes for a failure without a
    /// reply (time-out, no connection, connection lost, stopped by the user); otherwise the last reply code.
    [[nodiscard]] int failureCode() const { return m_failureCode; }
    /// True when the server's certificate or host name was refused (the user can allow untrusted servers).
    [[nodiscard]] bool isCertificateError() const { return m_code == SmtpErrc::Certificate; }
    /// True when the server refused MAIL, RCPT, DATA or the end of the message with a 4xx reply: it did not
    /// take the mail and asks for it again later (greylisting, a full mailbox, a busy server).
    [[nodiscard]] bool isTemporaryRefusal() const;
    /// True when the whole message had been handed over and the answer to its final "." never came (the
    /// connection broke, timed out or was stopped): the server may hold the mail.
    [[nodiscard]] bool unanswered() const { return m_unanswered; }
    /// Marks the error as one that came after the whole message was handed over.
    void setUnanswered() { m_unanswered = true; }
    /// True for the client's own protocol errors (the numbered texts); false for system and socket errors.
    [[nodiscard]] bool isProtocolError() const;
    /// A 32-bit number for error boxes: 0x8004xxxx with the string number for protocol errors, 0x8007xxxx
    /// with the system error number otherwise.
    [[nodiscard]] std::uint32_t errorNumber() const;

private:
    SmtpErrc m_code;
    int m_replyCode;
    std::string m_replyText;
    int m_failureCode;
    int m_systemError;
    bool m_unanswered = false;
};

/// The string number of the text that describes `code` (0 where the text is not a numbered one).
[[nodiscard]] int SmtpErrorTextId(SmtpErrc code);

} // namespace corvane::transmit
