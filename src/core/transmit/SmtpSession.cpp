/*
 * Drives one SMTP session through libcurl. connect builds an easy handle in its own multi handle
 * and runs a NOOP transfer that does the setup, and sendMessage reuses those handles for each
 * MAIL/RCPT/DATA transfer. runTransfer runs the multi loop for both and polls shouldAbort, which
 * turns a newer canceller generation (a disconnect from another thread) or an idle gap past
 * m_timeout into an abort. The trace callbacks and onRead stamp activity, and m_trace turns the
 * dialogue into the SmtpError thrown.
 */
#include "transmit/SmtpSession.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "net/ConnectionPolicy.h"
#include "net/SigpipeGuard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace corvane::transmit {

namespace {

using Clock = std::chrono::steady_clock;

// The codes of a reply that refused a step of the dialogue: for these sendMessage keeps the
// session open and never marks the failure unanswered, since the server did answer.
bool isRefusal(SmtpErrc code) {
    switch (code) {
    case SmtpErrc::Greeting:
    case SmtpErrc::Ehlo:
    case SmtpErrc::Helo:
    case SmtpErrc::StartTls:
    case SmtpErrc::AuthLogin:
    case SmtpErrc::AuthLoginUser:
    case SmtpErrc::AuthLoginPassword:
    case SmtpErrc::AuthPlain:
    case SmtpErrc::AuthCramMd5:
    case SmtpErrc::AuthCramMd5Digest:
    case SmtpErrc::AuthNtlm:
    case SmtpErrc::MailFrom:
    case SmtpErrc::RcptTo:
    case SmtpErrc::Data:
    case SmtpErrc::EndOfMessage:
    case SmtpErrc::UnexpectedReply:
        return true;
    default:
        return false;
    }
}

/// The host as it goes into the URL, or an empty text when it could change anything but the host.
std::string urlHost(const std::string& host) {
    if (host.empty())
        return {};
    // A bracketed host passes only as an IPv6 literal: "[::1]" passes the inner check and holds
    // ':', so it is returned as given, while "[mail]" has no ':' and yields empty.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string inner = host.substr(1, host.size() - 2);
        return urlHost(inner).empty() || inner.find(':') == std::string::npos ? std::string() : host;
    }
    // A bare host with ':' counts as IPv6, may hold only hex digits, ':' and '.', and gets
    // brackets added ("::1" becomes "[::1]"); any host is refused for control characters, space
    // and characters that could start a path, query, user part or escape.
    const bool ipv6 = host.find(':') != std::string::npos;
    for (unsigned char c : host) {
        if (c <= 0x20 || c == 0x7f || std::strchr("/?#@\\[]<>\"'`{}|^%", c) != nullptr)
            return {};
        if (ipv6 && !std::isxdigit(c) && c != ':' && c != '.')
            return {};
    }
    return ipv6 ? "[" + host + "]" : host;
}

/// An address as it goes into MAIL FROM or RCPT TO, or nothing when it would break the command line.
bool commandSafe(std::string_view address) {
    // The set is built with an explicit length so the NUL byte belongs to it. An empty address
    // passes, so an empty sender gives "<>"; sendMessage refuses empty recipients itself.
    return address.find_first_of(std::string_view("\r\n\0<>", 5)) == std::string_view::npos;
}

} // namespace

SmtpSession::SmtpSession() = default;

SmtpSession::~SmtpSession() {
    std::lock_guard operation(m_operation);
    net::SigpipeGuard guard;
    closeConnection(false);
}

void SmtpSession::setTimeout(std::chrono::milliseconds timeout) {
    m_timeout = std::max(timeout, std::chrono::milliseconds(1));
}

void SmtpSession::setAllowUntrustedCert(bool allow) {
    m_allowUntrusted = allow;
}

void SmtpSession::setCaFile(std::string path) {
    m_caFile = std::move(path);
}

void SmtpSession::createHandles() {
    m_multi = std::make_unique<net::CurlMulti>();
    m_easy = std::make_unique<net::CurlEasy>();
    if (!*m_multi || !*m_easy)
        throw SmtpError(SmtpErrc::TlsSetup, app::LoadResString(app::text::TlsSocketFailed), lastReplyCode(),
                        lastReplyText(), kFailureCannotConnect);
    m_canceller.setWakeTarget(m_multi->get());
    CURL* e = m_easy->get();
    net::TlsOptions tls;
    tls.mode = m_type == SmtpConnectionType::Tls        ? net::TlsMode::Implicit
               : m_type == SmtpConnectionType::StartTls ? net::TlsMode::StartTls
                                                        : net::TlsMode::None;
    tls.verifyPeer = !m_allowUntrusted;
    tls.caFile = m_caFile;
    net::ApplyConnectionPolicy(e, "smtp,smtps", tls);
    // The debug stream is how replies and steps are followed.
    m_dialogue.watch(e);
    m_canceller.watch(e);
    // libcurl's reply limit is the session limit rounded up to whole seconds plus one: 60000 ms
    // gives 61, 1500 ms gives 3, so it always lies above m_timeout.
    const long responseSeconds = static_cast<long>((m_timeout.count() + 999) / 1000) + 1;
    curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &SmtpSession::onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &SmtpSession::onRead);
    curl_easy_setopt(e, CURLOPT_READDATA, this);
    // Progress reports must be on, or onProgress would never poll shouldAbort.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &SmtpSession::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSeconds);
    if (m_method != SmtpAuthMethod::None) {
        curl_easy_setopt(e, CURLOPT_USERNAME, m_user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, m_password.c_str());
        // Login and CRAM-MD5 restrict libcurl to that one mechanism; Automatic lets it pick from
        // this list among those the server announces.
        const char* options = m_method == SmtpAuthMethod::Login ? "AUTH=LOGIN"
                              : m_method == SmtpAuthMethod::CramMd5
                                  ? "AUTH=CRAM-MD5"
                                  : "AUTH=NTLM;AUTH=CRAM-MD5;AUTH=LOGIN;AUTH=PLAIN";
        curl_easy_setopt(e, CURLOPT_LOGIN_OPTIONS, options);
    }
}

void SmtpSession::closeConnection(bool graceful) {
    if (!graceful)
        m_canceller.interrupt(); // whatever libcurl still tries on these sockets (QUIT) fails at once
    // The canceller must stop waking the multi handle before that handle is destroyed below.
    m_canceller.setWakeTarget(nullptr);
    m_easy.reset();
    m_multi.reset(); // closes the kept connection; QUIT goes out when the socket is still intact
    curl_slist_free_all(m_recipients);
    m_recipients = nullptr;
    m_upload = {};
    m_uploadPos = 0;
}

void SmtpSession::connect(const std::string& host, SmtpAuthMethod method, const std::string& user,
                          const std::string& password, int port, SmtpConnectionType type) {
    // Read before the lock, so a disconnect arriving while this call waits for a running operation
    // still cancels it.
    const std::uint64_t generation = m_canceller.generation();
    std::lock_guard operation(m_operation);
    net::SigpipeGuard guard;
    m_open = false;
    closeConnection(false);

    const std::string hostPart = urlHost(host);
    if (hostPart.empty() || port <= 0 || port > 65535)
        throw SmtpError(SmtpErrc::ConnectFailed,
                        "Invalid SMTP server address: " + host + ":" + std::to_string(port), lastReplyCode(),
                        lastReplyText(), kFailureCannotConnect);
    m_url =
        (type == SmtpConnectionType::Tls ? "smtps://" : "smtp://") + hostPart + ":" + std::to_string(port);
    m_method = method;
    m_user = method == SmtpAuthMethod::None ? std::string() : user;
    m_password = method == SmtpAuthMethod::None ? std::string() : password;
    m_type = type;

    try {
        createHandles();
        // A NOOP without body makes the transfer do only the setup (greeting, EHLO, STARTTLS,
        // AUTH) and then check the connection, which the multi handle keeps.
        curl_easy_setopt(m_easy->get(), CURLOPT_CUSTOMREQUEST, "NOOP");
        curl_easy_setopt(m_easy->get(), CURLOPT_NOBODY, 1L);
        runTransfer(generation);
    } catch (...) {
        closeConnection(false);
        throw;
    }
    m_open = true;
    // m_open was just set true, possibly over the false a concurrent disconnect wrote, so the
    // generation is checked again.
    if (m_canceller.cancelledSince(generation)) {
        // A disconnect from another thread came in while the session was being opened.
        m_open = false;
        closeConnection(false);
        throw cancelledError();
    }
}

void SmtpSession::sendMessage(std::string_view sender, const std::vector<std::string>& recipients,
                              std::string_view data, std::function<void()> beforeLastBytes) {
    const std::uint64_t generation = m_canceller.generation();
    std::lock_guard operation(m_operation);
    net::SigpipeGuard guard;
    if (!m_open)
        throw SmtpError(SmtpErrc::NotConnected, app::LoadResString(app::text::DisconnectedFromSmtp),
                        lastReplyCode(), lastReplyText(), kFailureDisconnected);
    auto invalid = [&](const std::string& message) {
        return SmtpError(SmtpErrc::InvalidAddress, message, lastReplyCode(), lastReplyText(),
                         lastReplyCode());
    };
    // Addresses are checked before the connection is touched, so an invalid one leaves the session
    // as it is.
    if (!commandSafe(sender))
        throw invalid("Invalid sender address: " + std::string(sender));
    if (recipients.empty())
        throw invalid("No recipient address.");
    for (const std::string& address : recipients) {
        if (address.empty() || !commandSafe(address))
            throw invalid("Invalid recipient address: " + address);
    }

    try {
        if (!m_easy)
            createHandles(); // the last connection ended with a refusal: start a fresh one
        curl_slist_free_all(m_recipients);
        m_recipients = nullptr;
        for (const std::string& address : recipients) {
            // If an append fails, the old list is still in m_recipients and closeConnection frees
            // it in the catch below.
            curl_slist* next = curl_slist_append(m_recipients, ("<" + address + ">").c_str());
            if (next == nullptr)
                throw std::bad_alloc();
            m_recipients = next;
        }
        const std::string from = "<" + std::string(sender) + ">";
        CURL* e = m_easy->get();
        // Undo the NOOP request and no-body flag left by connect.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.c_str());
        curl_easy_setopt(e, CURLOPT_MAIL_RCPT, m_recipients);
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
        // m_upload only views the caller's data, which must live until the transfer ends; every
        // exit path clears it.
        m_upload = data;
        m_uploadPos = 0;
        m_beforeLastBytes = std::move(beforeLastBytes);
        // Clears the hook when this block is left, by return or throw, so no hook carries over to
        // a later message.
        struct DropHook {
            std::function<void()>& hook;
            ~DropHook() { hook = nullptr; }
        } dropHook{m_beforeLastBytes};
        m_hookError = nullptr;
        runTransfer(generation);
    } catch (const SmtpError& error) {
        // Every byte went to libcurl, none failed to go out, and no reply says what became of them: the
        // server may hold the mail. (A write that failed means the final "." never arrived whole.)
        const bool unanswered = !m_upload.empty() && m_uploadPos == m_upload.size() && !m_hookError &&
                                !m_writeFailed && !isRefusal(error.code());
        // Whatever libcurl kept of this connection belongs to a failed transaction: never reuse it.
        closeConnection(false);
        // Only a refusal keeps the session open; m_easy is now null, so the next message builds
        // new handles. unanswered was computed first because closeConnection resets m_upload and
        // m_uploadPos.
        if (!isRefusal(error.code()))
            m_open = false;
        // A hook failure wins over the libcurl error it caused and always closes the session.
        if (std::exception_ptr hookError = std::exchange(m_hookError, nullptr)) {
            m_open = false;
            std::rethrow_exception(hookError);
        }
        if (unanswered) {
            SmtpError marked = error;
            marked.setUnanswered();
            throw marked;
        }
        throw;
    } catch (...) {
        closeConnection(false);
        m_open = false;
        throw;
    }
    m_upload = {};
    m_uploadPos = 0;
}

void SmtpSession::disconnect(bool graceful) noexcept {
    // A failed try_lock means an operation is running; this path touches only the atomic flag and
    // the canceller.
    if (!m_operation.try_lock()) {
        // A command runs on the owner thread: stop it; the owner closes the connection.
        m_canceller.advance();
        m_open = false;
        m_canceller.interrupt();
        return;
    }
    std::lock_guard operation(m_operation, std::adopt_lock);
    net::SigpipeGuard guard;
    // Also cancels a connect or sendMessage that read the old generation and still waits for this
    // lock.
    m_canceller.advance();
    const bool wasOpen = m_open.exchange(false);
    // QUIT is attempted only when graceful and the session was open.
    closeConnection(graceful && wasOpen);
}

SmtpError SmtpSession::cancelledError() const {
    TransferFailure failure;
    failure.cancelled = true;
    return m_trace.error(failure, m_method);
}

void SmtpSession::noteActivity() {
    m_lastActivity = Clock::now();
}

bool SmtpSession::shouldAbort() {
    // The reason is sticky, and cancellation is checked first, so it wins when both hold. With
    // m_timeout 60 s and the last activity 61 s ago the result is Timeout.
    if (m_abort != Abort::None)
        return true;
    if (m_canceller.cancelledSince(m_runGeneration))
        m_abort = Abort::Cancelled;
    else if (Clock::now() - m_lastActivity > m_timeout)
        m_abort = Abort::Timeout;
    return m_abort != Abort::None;
}

void SmtpSession::runTransfer(std::uint64_t generation) {
    m_runGeneration = generation;
    m_abort = Abort::None;
    m_writeFailed = false;
    m_easy->clearError();
    m_trace.startTransfer(m_type == SmtpConnectionType::Tls);
    // Stamped first so the check cannot time out on a stamp from an earlier transfer; it catches
    // only a cancellation that came before the run.
    noteActivity();
    if (shouldAbort())
        throw cancelledError();

    // The loop asks shouldAbort whether to stop and waits at most what is left of the idle limit.
    const net::TransferResult outcome = m_multi->run(
        m_easy->get(), [this] { return shouldAbort(); },
        [this] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(m_timeout -
                                                                         (Clock::now() - m_lastActivity));
        });
    if (m_canceller.cancelledSince(m_runGeneration))
        m_abort = Abort::Cancelled; // the socket shutdown may have surfaced first as a receive error
    if (m_abort == Abort::None && outcome.finished && outcome.code == CURLE_OK)
        return;
    TransferFailure failure;
    // A run that ended unfinished without an abort of ours counts as a receive error; a send error
    // is remembered so sendMessage does not mark the failure unanswered.
    failure.curlCode = m_abort == Abort::None && !outcome.finished ? CURLE_RECV_ERROR : outcome.code;
    m_writeFailed = failure.curlCode == CURLE_SEND_ERROR;
    failure.curlDetail = m_easy->errorText();
    failure.systemError = outcome.systemError;
    failure.timedOut = m_abort == Abort::Timeout;
    failure.cancelled = m_abort == Abort::Cancelled;
    throw m_trace.error(failure, m_method);
}

void SmtpSession::lineSent(std::string_view line) {
    // Every line restarts the idle limit, so m_timeout bounds each wait, not the whole transfer.
    noteActivity();
    m_trace.commandSent(line);
}

void SmtpSession::lineReceived(std::string_view line) {
    noteActivity();
    m_trace.replyLineReceived(line);
}

void SmtpSession::dataMoved() {
    noteActivity();
}

int SmtpSession::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the transfer.
    return static_cast<SmtpSession*>(self)->shouldAbort() ? 1 : 0;
}

size_t SmtpSession::onRead(char* buffer, size_t size, size_t count, void* self) {
    auto* session = static_cast<SmtpSession*>(self);
    const size_t n = std::min(size * count, session->m_upload.size() - session->m_uploadPos);
    // The hook runs when this call would hand over the last bytes, before any is copied: 10000
    // bytes of data and a 16384-byte buffer give n = 10000 on the first call. It is taken out
    // first so it runs at most once; n = 0 later ends the upload.
    if (n > 0 && session->m_uploadPos + n == session->m_upload.size() && session->m_beforeLastBytes) {
        const std::function<void()> hook = std::exchange(session->m_beforeLastBytes, nullptr);
        try {
            hook();
        } catch (...) { // nothing may leave a callback of libcurl: sendMessage raises it after the abort
            session->m_hookError = std::current_exception();
            // Returning before the copy leaves m_uploadPos short of the end.
            return CURL_READFUNC_ABORT;
        }
    }
    std::memcpy(buffer, session->m_upload.data() + session->m_uploadPos, n);
    session->m_uploadPos += n;
    session->noteActivity();
    return n;
}

size_t SmtpSession::onWrite(char*, size_t size, size_t count, void*) {
    // Received data is discarded but counted as taken, since a shorter count would fail the
    // transfer.
    return size * count;
}

} // namespace corvane::transmit
