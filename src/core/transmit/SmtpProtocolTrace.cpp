/*
 * Follows an SMTP conversation as libcurl reports each command sent and each reply line received.
 * It tracks which protocol step the last command began, whether that step's reply is still
 * awaited, and the last complete reply. startTransfer resets this state for each transfer;
 * commandSent and replyLineReceived then move it on. When the transfer fails, error turns the curl
 * result and this state into an SmtpError. It tries, in order, the failures the curl code names by
 * itself, then the refusal of the step whose reply did arrive, then a failure of the connection.
 */
#include "transmit/SmtpProtocolTrace.h"

#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"

#include <curl/curl.h>

#include <cctype>
#include <system_error>

namespace corvane::transmit {

namespace {

/// The word at `index` (0-based, blank separated), upper-cased.
std::string word(std::string_view line, int index) {
    // Only spaces separate words. word("auth login", 1) gives "LOGIN"; word("AUTH LOGIN", 2) gives
    // "", because the end of the line is reached before index 2.
    size_t pos = 0;
    for (int i = 0;; ++i) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        size_t end = pos;
        while (end < line.size() && line[end] != ' ')
            ++end;
        if (i == index) {
            std::string out(line.substr(pos, end - pos));
            for (char& c : out)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return out;
        }
        if (end >= line.size())
            return {};
        pos = end;
    }
}

std::string fillIn(int textId, const std::string& reply) {
    // Only the first "%1" is replaced; a text without one is returned as it is, without the reply.
    std::string text = app::LoadResString(textId);
    if (auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, reply);
    return text;
}

// Peer verification failures, kept apart as SmtpErrc::Certificate so that the caller can tell them
// from other TLS failures.
bool isCertificateFailure(int code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR ||
           code == CURLE_SSL_PINNEDPUBKEYNOTMATCH || code == CURLE_SSL_INVALIDCERTSTATUS;
}

bool isTlsSetupFailure(int code) {
    return code == CURLE_SSL_ENGINE_NOTFOUND || code == CURLE_SSL_ENGINE_SETFAILED ||
           code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_CIPHER || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_ENGINE_INITFAILED || code == CURLE_SSL_CRL_BADFILE ||
           code == CURLE_SSL_SHUTDOWN_FAILED || code == CURLE_NOT_BUILT_IN;
}

} // namespace

// Each transfer starts by awaiting the server's greeting; tlsFromStart marks a connection that is
// TLS before the greeting.
void SmtpProtocolTrace::startTransfer(bool tlsFromStart) {
    m_step = Step::Greeting;
    m_awaitingReply = true;
    m_continuationAsked = false;
    m_quitting = false;
    m_tls = tlsFromStart;
    m_pending.clear();
}

// AuthOther counts too, so answers to the challenges of an unknown mechanism are not parsed as
// commands either.
bool SmtpProtocolTrace::inAuthentication() const {
    switch (m_step) {
    case Step::AuthLogin:
    case Step::AuthLoginUser:
    case Step::AuthLoginPassword:
    case Step::AuthPlain:
    case Step::AuthCramMd5:
    case Step::AuthCramMd5Digest:
    case Step::AuthNtlm:
    case Step::AuthOther:
        return true;
    default:
        return false;
    }
}

void SmtpProtocolTrace::commandSent(std::string_view line) {
    // After QUIT nothing more is tracked, so the reply that made the client quit stays in
    // m_lastCode and m_lastText for error().
    if (m_quitting)
        return;
    // A new command drops any reply that was only partly received.
    m_pending.clear();
    m_awaitingReply = true;
    // After a 334, the next line is the client's answer rather than a command. "AUTH LOGIN", then
    // 334, then the user name moves the step to AuthLoginUser; another 334 and the password move
    // it to AuthLoginPassword, so a refusal then names the password.
    if (m_continuationAsked && inAuthentication()) {
        // An answer to a 334 challenge: it holds credentials, so only the step advances.
        m_continuationAsked = false;
        if (m_step == Step::AuthLogin)
            m_step = Step::AuthLoginUser;
        else if (m_step == Step::AuthLoginUser)
            m_step = Step::AuthLoginPassword;
        else if (m_step == Step::AuthCramMd5)
            m_step = Step::AuthCramMd5Digest;
        return;
    }
    m_continuationAsked = false;
    // Line ends are cut so that the last word does not carry CR LF.
    line = app::TrimEnd(line, app::kLineEnds);
    const std::string command = word(line, 0);
    if (command == "EHLO") {
        m_step = Step::Ehlo;
    } else if (command == "HELO") {
        m_step = Step::Helo;
    } else if (command == "STARTTLS") {
        m_step = Step::StartTls;
    } else if (command == "AUTH") {
        const std::string mechanism = word(line, 1);
        // A third word is an initial response. "AUTH LOGIN x" already carries the user name, so
        // the answer to the next 334 moves straight to AuthLoginPassword.
        const bool initialResponse = !word(line, 2).empty();
        if (mechanism == "LOGIN")
            m_step = initialResponse ? Step::AuthLoginUser : Step::AuthLogin;
        else if (mechanism == "PLAIN")
            m_step = Step::AuthPlain;
        else if (mechanism == "CRAM-MD5")
            m_step = Step::AuthCramMd5;
        else if (mechanism == "NTLM")
            m_step = Step::AuthNtlm;
        else
            m_step = Step::AuthOther;
    } else if (command.rfind("MAIL", 0) == 0) {
        m_step = Step::Mail;
    } else if (command.rfind("RCPT", 0) == 0) {
        m_step = Step::Rcpt;
    } else if (command == "DATA") {
        m_step = Step::Data;
    } else if (command == "NOOP") {
        m_step = Step::Noop;
    } else if (command == "QUIT") {
        // The reply to QUIT is not checked and must not replace the reply that made the client quit.
        m_quitting = true;
        m_awaitingReply = false;
    } else {
        m_step = Step::Other;
    }
}

void SmtpProtocolTrace::replyLineReceived(std::string_view line) {
    if (m_quitting)
        return;
    // Lines of a multi-line reply collect in m_pending, joined by CR LF. "250-a" is not last
    // because a '-' follows its code; "250 b" ends the reply, giving text "250-a\r\n250 b" and
    // code 250.
    line = app::TrimEnd(line, app::kLineEnds);
    if (!m_pending.empty())
        m_pending += "\r\n";
    m_pending += line;
    const bool hasCode = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                         std::isdigit(static_cast<unsigned char>(line[1])) &&
                         std::isdigit(static_cast<unsigned char>(line[2]));
    const bool last = hasCode && (line.size() == 3 || line[3] == ' ');
    if (!last)
        return;
    // The code is taken from the final line only.
    m_lastCode = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    m_lastText = std::move(m_pending);
    m_pending.clear();
    m_awaitingReply = false;
    // A 334 makes commandSent treat the next line as an answer to the challenge.
    m_continuationAsked = m_lastCode == 334;
    // After a 354, the reply to the message's end is awaited again. A failure while the message is
    // sent is then treated as a connection failure, and a refusal after its end as EndOfMessage.
    if (m_step == Step::Data && m_lastCode == 354) {
        // The message follows; what is awaited now is the reply to its end.
        m_step = Step::Message;
        m_awaitingReply = true;
    } else if (m_step == Step::StartTls && m_lastCode == 220) {
        m_tls = true;
    }
}

SmtpError SmtpProtocolTrace::refusal(SmtpErrc code) const {
    // The failure code is the reply code itself; the step's numbered text gets the server's reply
    // filled in.
    return SmtpError(code, fillIn(SmtpErrorTextId(code), m_lastText), m_lastCode, m_lastText, m_lastCode);
}

SmtpError SmtpProtocolTrace::error(const TransferFailure& failure, SmtpAuthMethod method) const {
    const int rc = failure.curlCode;
    // Prefers curl's own detail text and falls back to the generic text for the code.
    const std::string detail = !failure.curlDetail.empty()
                                   ? failure.curlDetail
                                   : std::string(curl_easy_strerror(static_cast<CURLcode>(rc)));
    auto make = [&](SmtpErrc code, const std::string& message, int failureCode) {
        return SmtpError(code, message, m_lastCode, m_lastText, failureCode, failure.systemError);
    };

    // The order matters: a stop by the user or a time-out wins over any curl code that came with
    // it.
    if (failure.cancelled)
        return make(SmtpErrc::Cancelled, app::LoadResString(app::text::TerminatedByUser),
                    kFailureStoppedByUser);
    if (failure.timedOut || rc == CURLE_OPERATION_TIMEDOUT)
        return make(SmtpErrc::Timeout, app::LoadResString(app::text::SmtpTimeout), kFailureTimeout);
    if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
        rc == CURLE_COULDNT_CONNECT || rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL)
        return make(SmtpErrc::ConnectFailed, detail, kFailureCannotConnect);
    if (isCertificateFailure(rc))
        return make(SmtpErrc::Certificate,
                    app::LoadResString(app::text::TlsConnectFailed) +
                        ": the server's certificate was not accepted (" + detail + ")",
                    m_lastCode);
    if (isTlsSetupFailure(rc))
        return make(SmtpErrc::TlsSetup, app::LoadResString(app::text::TlsSocketFailed), m_lastCode);
    if (rc == CURLE_SSL_CONNECT_ERROR)
        return make(SmtpErrc::TlsHandshake, app::LoadResString(app::text::TlsConnectFailed), m_lastCode);
    // STARTTLS was required but could not be used, so it is reported as the StartTls refusal.
    if (rc == CURLE_USE_SSL_FAILED)
        return refusal(SmtpErrc::StartTls);

    // The reply arrived and the transfer still failed, so the refused step is the cause.
    if (!m_awaitingReply) {
        // The server answered the last command and the client gave up on that answer.
        switch (m_step) {
        case Step::Greeting:
            return refusal(SmtpErrc::Greeting);
        case Step::Ehlo:
            // A 2xx EHLO reply with CURLE_LOGIN_DENIED; only Login and CramMd5 have a code of
            // their own, and other methods fall through to Ehlo.
            if (rc == CURLE_LOGIN_DENIED && m_lastCode / 100 == 2) {
                // The EHLO answer offers none of the methods the session may use.
                if (method == SmtpAuthMethod::Login)
                    return refusal(SmtpErrc::AuthLogin);
                if (method == SmtpAuthMethod::CramMd5)
                    return refusal(SmtpErrc::AuthCramMd5);
            }
            return refusal(SmtpErrc::Ehlo);
        case Step::Helo:
            return refusal(SmtpErrc::Helo);
        case Step::StartTls:
            return refusal(SmtpErrc::StartTls);
        case Step::AuthLogin:
            return refusal(SmtpErrc::AuthLogin);
        case Step::AuthLoginUser:
            return refusal(SmtpErrc::AuthLoginUser);
        case Step::AuthLoginPassword:
            return refusal(SmtpErrc::AuthLoginPassword);
        case Step::AuthPlain:
            return refusal(SmtpErrc::AuthPlain);
        case Step::AuthCramMd5:
            return refusal(SmtpErrc::AuthCramMd5);
        case Step::AuthCramMd5Digest:
            return refusal(SmtpErrc::AuthCramMd5Digest);
        case Step::AuthNtlm:
            return refusal(SmtpErrc::AuthNtlm);
        case Step::Mail:
            return refusal(SmtpErrc::MailFrom);
        case Step::Rcpt:
            return refusal(SmtpErrc::RcptTo);
        case Step::Data:
            return refusal(SmtpErrc::Data);
        case Step::Message:
            return refusal(SmtpErrc::EndOfMessage);
        case Step::AuthOther:
        case Step::Noop:
        case Step::Other:
            return make(SmtpErrc::UnexpectedReply, "Unexpected response, Last Response: " + m_lastText,
                        m_lastCode);
        }
    }

    // No answer to the last command: the connection itself failed.
    if (failure.systemError == 0 && (rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING ||
                                     rc == CURLE_PARTIAL_FILE || rc == CURLE_WEIRD_SERVER_REPLY))
        return make(SmtpErrc::ServerClosed, fillIn(app::text::GracefulDisconnect, m_lastText),
                    kFailureDisconnected);
    // For CURLE_RECV_ERROR this is reached only when an errno was recorded, because the check
    // above takes every case without one.
    if (m_tls && rc == CURLE_RECV_ERROR)
        return make(SmtpErrc::TlsReceive, app::LoadResString(app::text::TlsReceiveFailed),
                    kFailureDisconnected);
    if (m_tls && rc == CURLE_SEND_ERROR)
        return make(SmtpErrc::TlsSend, app::LoadResString(app::text::TlsSendFailed), kFailureDisconnected);
    // When an errno is known, its system text replaces curl's detail.
    std::string message = detail;
    if (failure.systemError != 0)
        message = std::system_category().message(failure.systemError);
    return make(SmtpErrc::ConnectionLost, message, kFailureDisconnected);
}

} // namespace corvane::transmit
