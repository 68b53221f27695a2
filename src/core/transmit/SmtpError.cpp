/*
 * Builds SmtpError and derives everything else from its SmtpErrc: the numbered text of each code,
 * whether a refusal is temporary, whether the failure is the client's protocol error or a system
 * error, and a 32-bit error number. errorNumber relies on the other two, taking the string number
 * for protocol errors and an errno for the rest.
 */
#include "transmit/SmtpError.h"

#include <cerrno>
#include <utility>

namespace corvane::transmit {

SmtpError::SmtpError(SmtpErrc code, const std::string& message, int replyCode, std::string replyText,
                     int failureCode, int systemError)
    : std::runtime_error(message), m_code(code), m_replyCode(replyCode), m_replyText(std::move(replyText)),
      m_failureCode(failureCode), m_systemError(systemError) {}

// Codes that are not listed, such as ConnectFailed or UnexpectedReply, give 0. TlsHandshake and
// Certificate share one text.
int SmtpErrorTextId(SmtpErrc code) {
    switch (code) {
    case SmtpErrc::Greeting:
        return 257;
    case SmtpErrc::Ehlo:
        return 258;
    case SmtpErrc::Helo:
        return 259;
    case SmtpErrc::MailFrom:
        return 261;
    case SmtpErrc::Data:
        return 262;
    case SmtpErrc::EndOfMessage:
        return 266;
    case SmtpErrc::RcptTo:
        return 270;
    case SmtpErrc::ServerClosed:
        return 271;
    case SmtpErrc::AuthLogin:
        return 272;
    case SmtpErrc::AuthLoginUser:
        return 274;
    case SmtpErrc::AuthLoginPassword:
        return 276;
    case SmtpErrc::AuthPlain:
        return 277;
    case SmtpErrc::AuthCramMd5:
        return 278;
    case SmtpErrc::AuthCramMd5Digest:
        return 279;
    case SmtpErrc::AuthNtlm:
        return 516;
    case SmtpErrc::TlsSetup:
        return 625;
    case SmtpErrc::TlsReceive:
        return 629;
    case SmtpErrc::StartTls:
        return 630;
    case SmtpErrc::TlsHandshake:
    case SmtpErrc::Certificate:
        return 631;
    case SmtpErrc::TlsSend:
        return 632;
    case SmtpErrc::Timeout:
        return 5013;
    case SmtpErrc::Cancelled:
        return 5014;
    default:
        return 0;
    }
}

bool SmtpError::isTemporaryRefusal() const {
    constexpr int kTransientClass = 4; // the first digit of a reply that asks to try again later
    // Only the four mail-transfer steps can be temporary. RcptTo with reply 450 gives 450 / 100 =
    // 4, so true; 550 gives false. A 4xx to EHLO, or a reply code of 0, gives false.
    switch (m_code) {
    case SmtpErrc::MailFrom:
    case SmtpErrc::RcptTo:
    case SmtpErrc::Data:
    case SmtpErrc::EndOfMessage:
        return m_replyCode / 100 == kTransientClass;
    default:
        return false;
    }
}

bool SmtpError::isProtocolError() const {
    // The six codes below are failures below the protocol or of the caller's input; every other
    // code, including UnexpectedReply and ServerClosed, counts as a protocol error.
    switch (m_code) {
    case SmtpErrc::ConnectFailed:
    case SmtpErrc::ConnectionLost:
    case SmtpErrc::Timeout:
    case SmtpErrc::Cancelled:
    case SmtpErrc::NotConnected:
    case SmtpErrc::InvalidAddress:
        return false;
    default:
        return true;
    }
}

std::uint32_t SmtpError::errorNumber() const {
    if (isProtocolError()) {
        int id = SmtpErrorTextId(m_code);
        // A text number of 0 becomes 0x200. Greeting: 257 = 0x101 gives 0x80040101;
        // UnexpectedReply gives 0x80040200.
        return 0x80040000u | static_cast<std::uint32_t>(id > 0 ? id : 0x200);
    }
    int system = m_systemError;
    // When no errno was recorded, one is chosen from the code; codes without a case of their own
    // get ECONNREFUSED.
    if (system == 0) {
        switch (m_code) {
        case SmtpErrc::Timeout:
            system = ETIMEDOUT;
            break;
        case SmtpErrc::Cancelled:
            system = ECANCELED;
            break;
        case SmtpErrc::NotConnected:
            system = ENOTCONN;
            break;
        case SmtpErrc::InvalidAddress:
            system = EINVAL;
            break;
        case SmtpErrc::ConnectionLost:
            system = ECONNABORTED;
            break;
        default:
            system = ECONNREFUSED;
        }
    }
    // Only the low 16 bits of the errno are kept.
    return 0x80070000u | (static_cast<std::uint32_t>(system) & 0xFFFFu);
}

} // namespace corvane::transmit
