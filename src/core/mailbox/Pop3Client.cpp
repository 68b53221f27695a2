/*
 * Carries out the POP3 session over libcurl by sending each POP3 command as a custom request on
 * one easy handle. Connect builds the URL, applies the connection policy and timeouts, logs in
 * with USER and PASS, and then forbids new connections so that every later command uses the
 * logged-in one. Every command goes through perform, which clears the received data and last
 * response, runs the command, and on failure passes the libcurl code to fail, which turns it into
 * a Pop3Error kind and text. The handle's trace listener stores status lines in m_lastResponse,
 * its write callback fills m_data, and Stat records the message count that checkNumber and
 * UniqueIds compare against.
 */
#include "mailbox/Pop3Client.h"

#include "mailbox/Pop3Error.h"
#include "net/ConnectionPolicy.h"
#include "net/CurlEasy.h"
#include "net/ProtocolTrace.h"
#include "net/SigpipeGuard.h"
#include "net/TransferCanceller.h"

#include <curl/curl.h>

#include <cstdio>
#include <sstream>

namespace corvane::mailbox {

namespace {

constexpr const char* LoginFailed = "Unexpected LOGIN response, Last Response: %1";
constexpr const char* GracefulDisconnect = "A graceful disconnect had occurred, Last Response: %1";
constexpr const char* SslConnectFailed = "Failed to connect via SSL: Details:%1";
constexpr const char* SslReceiveFailed = "Failed to receive data via SSL: Details:%1";

// Only the first "%1" is replaced, and a text without one comes back unchanged. For example,
// Fill(LoginFailed, "-ERR denied") gives "Unexpected LOGIN response, Last Response: -ERR denied".
std::string Fill(const char* text, const std::string& value) {
    std::string out = text;
    if (auto p = out.find("%1"); p != std::string::npos)
        out.replace(p, 2, value);
    return out;
}

// A CR or LF ends a POP3 command line, so Connect rejects a user id or password holding either.
bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n", 0) != std::string::npos;
}

} // namespace

/// The easy handle of one session with what its callbacks fill. The canceller and the trace come first:
/// they outlive the easy handle, which closes its connection through them.
struct Pop3Client::Handle final : net::TraceListener {
    net::TransferCanceller sockets; ///< only the session's first connection may open
    net::ProtocolTrace trace{*this};
    net::CurlEasy curl;
    std::string* lastResponse = nullptr;
    std::string* data = nullptr;

    void lineSent(std::string_view) override {}
    // Only lines starting with '+' or '-' are status lines; data lines never replace them. After
    // "-ERR no such message", the "+OK" of libcurl's QUIT does not overwrite the error.
    void lineReceived(std::string_view line) override {
        // The first error line of a transfer stays: libcurl answers it with QUIT, whose reply follows.
        const bool haveError = !lastResponse->empty() && (*lastResponse)[0] == '-';
        if (!haveError && !line.empty() && (line[0] == '+' || line[0] == '-'))
            *lastResponse = line;
    }
    // Returning the full byte count tells libcurl everything was taken; any other value would
    // abort the transfer.
    static size_t onData(char* buffer, size_t size, size_t count, void* user) {
        static_cast<Handle*>(user)->data->append(buffer, size * count);
        return size * count;
    }
};

Pop3Client::Pop3Client() = default;

Pop3Client::~Pop3Client() {
    net::SigpipeGuard guard;
    // The connection is dropped without QUIT, so deletions not yet made final by a graceful
    // Disconnect are forgotten by the server.
    if (m_connected)
        closeConnection(false);
    m_handle.reset();
}

void Pop3Client::Connect(const Pop3Account& account) {
    const CommandTexts login{LoginFailed, nullptr};
    // Connecting an already connected client drops the old session without QUIT, losing its
    // deletions.
    Disconnect(false);
    if (HasLineBreak(account.user) || HasLineBreak(account.password) || account.user.empty())
        throw Pop3Error(Pop3ErrorKind::InvalidArgument,
                        "The user ID or password is empty or holds a line break.");
    if (account.port < 1 || account.port > 65535)
        throw Pop3Error(Pop3ErrorKind::InvalidArgument, "The port must be from 1 to 65535.");

    // The URL from its parts: libcurl checks the host name, so no text of it can reach the path.
    std::string url;
    {
        CURLU* u = curl_url();
        bool ok = u &&
                  curl_url_set(u, CURLUPART_SCHEME, account.implicitTls ? "pop3s" : "pop3", 0) == CURLUE_OK &&
                  curl_url_set(u, CURLUPART_HOST, account.server.c_str(), 0) == CURLUE_OK &&
                  curl_url_set(u, CURLUPART_PORT, std::to_string(account.port).c_str(), 0) == CURLUE_OK;
        char* text = nullptr;
        // curl_free accepts a null pointer, so the URL text is freed on every path.
        if (ok && curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
            url = text;
        curl_free(text);
        curl_url_cleanup(u);
        // An empty server name is refused even if libcurl managed to produce a URL from it.
        if (url.empty() || account.server.empty())
            throw Pop3Error(Pop3ErrorKind::InvalidArgument,
                            "The server name \"" + account.server + "\" is not valid.");
    }

    net::SigpipeGuard guard;
    m_handle = std::make_unique<Handle>();
    m_handle->lastResponse = &m_lastResponse;
    m_handle->data = &m_data;
    CURL* c = m_handle->curl.get();
    if (!c)
        throw Pop3Error(Pop3ErrorKind::Connect, "The network library could not be initialised.");
    net::TlsOptions tls;
    tls.mode = account.implicitTls ? net::TlsMode::Implicit : net::TlsMode::None;
    tls.verifyPeer = !account.allowUntrustedCert;
    tls.caFile = account.caFile;
    net::ApplyConnectionPolicy(c, "pop3,pop3s", tls);
    m_handle->trace.watch(c);
    m_handle->sockets.watch(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Handle::onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, m_handle.get());
    // Thirty seconds to connect and sixty for each server reply; a transfer running below one byte
    // per second for sixty seconds is aborted.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    // Minus one means STAT has not run yet: checkNumber then only checks n >= 1, and UniqueIds
    // skips the count comparison.
    m_count = -1;

    // No credentials for libcurl: it would choose SASL or APOP by itself. The session logs in with
    // USER and PASS as its first two commands.
    perform("USER " + account.user, Reply::Line, login, true);
    std::string pass = "PASS " + account.password;
    try {
        perform(pass, Reply::Line, login, true);
    } catch (...) {
        // Clearing the custom request drops libcurl's copy of the PASS line and the local string
        // is zeroed, on failure before the rethrow as well as on success.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
        pass.assign(pass.size(), '\0');
        throw;
    }
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    pass.assign(pass.size(), '\0');
    // With the log-in connection the only one allowed, a lost connection makes the next command
    // fail instead of reconnecting without a log-in.
    m_handle->sockets.setNewConnectionsAllowed(false);
    m_connected = true;
}

void Pop3Client::Noop() {
    const CommandTexts t{"Unexpected NOOP response, Last Response: %1", nullptr};
    requireConnected(t);
    perform("NOOP", Reply::Line, t, false);
}

MailboxStat Pop3Client::Stat() {
    const CommandTexts t{"Unexpected STAT response, Last Response: %1", "Failed to receive STAT response"};
    requireConnected(t);
    perform("STAT", Reply::Line, t, false);
    MailboxStat stat;
    long long count = -1, size = -1;
    // "+OK 3 1200" gives count 3 and size 1200; fewer than two numbers, a negative value or a
    // count above INT_MAX raises a Command error.
    if (std::sscanf(m_lastResponse.c_str(), "+OK %lld %lld", &count, &size) != 2 || count < 0 || size < 0 ||
        count > 0x7fffffff)
        throw Pop3Error(Pop3ErrorKind::Command, Fill(t.unexpected, m_lastResponse), m_lastResponse);
    stat.count = static_cast<int>(count);
    stat.size = size;
    // This count bounds checkNumber and must match the number of UIDL lines.
    m_count = stat.count;
    return stat;
}

std::int64_t Pop3Client::GetMessageSize(int n) {
    const CommandTexts t{"Unexpected LIST response, Last Response: %1", "Failed to receive LIST response"};
    requireConnected(t);
    checkNumber(n, t);
    perform("LIST " + std::to_string(n), Reply::Line, t, false);
    long long number = -1, size = -1;
    // The server must echo the same message number; "+OK 4 512" for LIST 3 is refused.
    if (std::sscanf(m_lastResponse.c_str(), "+OK %lld %lld", &number, &size) != 2 || number != n || size < 0)
        throw Pop3Error(Pop3ErrorKind::Command, Fill(t.unexpected, m_lastResponse), m_lastResponse);
    return size;
}

std::string Pop3Client::GetMessageHeader(int n) {
    const CommandTexts t{"Unexpected TOP response, Last Response: %1", nullptr};
    requireConnected(t);
    checkNumber(n, t);
    perform("TOP " + std::to_string(n) + " 0", Reply::MultiLine, t, false);
    // The data is moved out; the next perform clears m_data in any case.
    return std::move(m_data);
}

std::string Pop3Client::Retrieve(int n) {
    const CommandTexts t{"Unexpected RETR response, Last Response: %1", "Failed to receive RETR response"};
    requireConnected(t);
    checkNumber(n, t);
    perform("RETR " + std::to_string(n), Reply::MultiLine, t, false);
    return std::move(m_data);
}

std::vector<std::string> Pop3Client::UniqueIds() {
    const CommandTexts t{"Unexpected UIDL response, Last Response: %1", "Failed to receive UIDL response"};
    requireConnected(t);
    perform("UIDL", Reply::MultiLine, t, false);
    // One line "n unique-id" per message, in order of the numbers.
    std::vector<std::string> ids;
    std::istringstream lines(m_data);
    // For "1 abc\r\n2 def\r\n" the result is {"abc", "def"}. Empty lines are skipped, while a
    // number out of sequence, a missing blank or an empty id fails the whole reply.
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t blank = line.find(' ');
        if (line.empty())
            continue;
        if (blank == std::string::npos || line.substr(0, blank) != std::to_string(ids.size() + 1) ||
            blank + 1 == line.size())
            throw Pop3Error(Pop3ErrorKind::Command, Fill(t.unexpected, line), m_lastResponse);
        ids.push_back(line.substr(blank + 1));
    }
    if (m_count >= 0 && static_cast<int>(ids.size()) != m_count)
        throw Pop3Error(Pop3ErrorKind::Command, Fill(t.unexpected, m_lastResponse), m_lastResponse);
    return ids;
}

void Pop3Client::Delete(int n) {
    const CommandTexts t{"Unexpected DELE response, Last Response: %1", nullptr};
    requireConnected(t);
    checkNumber(n, t);
    perform("DELE " + std::to_string(n), Reply::Line, t, false);
}

void Pop3Client::Disconnect(bool graceful) {
    net::SigpipeGuard guard;
    if (!m_connected) {
        // The handle is freed even when not connected, for example after a failed command has
        // already cleared m_connected.
        m_handle.reset();
        return;
    }
    if (graceful) {
        const CommandTexts t{"Unexpected QUIT response, Last Response: %1", nullptr};
        try {
            perform("QUIT", Reply::Line, t, false);
        } catch (...) {
            // fail has already cleared m_connected, so only the handle remains to be freed before
            // the error goes on to the caller.
            m_handle.reset();
            throw;
        }
        // The server has closed its side; libcurl's own QUIT at clean-up finds it closed.
        m_connected = false;
        m_handle.reset();
        return;
    }
    closeConnection(false);
}

void Pop3Client::perform(const std::string& command, Reply reply, const CommandTexts& texts,
                         bool connecting) {
    net::SigpipeGuard guard;
    CURL* c = m_handle->curl.get();
    m_data.clear();
    // If a command other than a log-in step fails before any status line arrives, the previous
    // response is restored so the error text has one. During log-in it stays empty, and fail reads
    // that as "no reply".
    const std::string previous = m_lastResponse;
    m_lastResponse.clear();
    m_handle->curl.clearError();
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, command.c_str());
    // Single-line commands run with NOBODY so that libcurl reads only the status line; multi-line
    // ones let the body reach onData.
    curl_easy_setopt(c, CURLOPT_NOBODY, reply == Reply::Line ? 1L : 0L);
    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return;
    if (m_lastResponse.empty() && !connecting)
        m_lastResponse = previous;
    fail(rc, texts, connecting);
}

void Pop3Client::fail(int curlCode, const CommandTexts& texts, bool connecting) {
    // libcurl has closed the connection (with QUIT where it still could).
    m_connected = false;
    const std::string reply = m_lastResponse;
    const std::string detail = m_handle->curl.failureDetail(static_cast<CURLcode>(curlCode));
    const bool gotError = !reply.empty() && reply[0] == '-';
    // Certificate faults become Certificate errors. Other TLS faults become Tls while connecting
    // and Receive later. Resolve and connect faults become Connect while connecting, and
    // NotConnected on a session that was already open.
    switch (curlCode) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        throw Pop3Error(Pop3ErrorKind::Certificate,
                        Fill(SslConnectFailed, " the server's certificate was not accepted (" + detail + ")"),
                        reply, curlCode);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        throw Pop3Error(connecting ? Pop3ErrorKind::Tls : Pop3ErrorKind::Receive,
                        Fill(connecting ? SslConnectFailed : SslReceiveFailed, " " + detail), reply,
                        curlCode);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        if (connecting)
            throw Pop3Error(Pop3ErrorKind::Connect, detail, reply, curlCode);
        throw Pop3Error(Pop3ErrorKind::NotConnected, Fill(GracefulDisconnect, reply), reply, curlCode);
    default:
        break;
    }
    // An "-ERR" reply, a reply libcurl could not parse, or a refused log-in is a Login error
    // during USER and PASS and a Command error otherwise.
    if (gotError || curlCode == CURLE_WEIRD_SERVER_REPLY || curlCode == CURLE_LOGIN_DENIED)
        throw Pop3Error(connecting ? Pop3ErrorKind::Login : Pop3ErrorKind::Command,
                        Fill(texts.unexpected, reply.empty() ? detail : reply), reply, curlCode);
    // When a log-in step got no reply at all, the server was never really reached, so this is
    // reported as a Connect error.
    if (connecting && reply.empty())
        throw Pop3Error(Pop3ErrorKind::Connect, detail, reply, curlCode);
    // Otherwise the command's own not-received text is used when it has one, and the
    // graceful-disconnect text with the reply or libcurl's detail when it has none.
    if (texts.notReceived)
        throw Pop3Error(Pop3ErrorKind::Receive, texts.notReceived, reply, curlCode);
    throw Pop3Error(Pop3ErrorKind::Receive, Fill(GracefulDisconnect, reply.empty() ? detail : reply), reply,
                    curlCode);
}

void Pop3Client::requireConnected(const CommandTexts&) const {
    if (!m_connected || !m_handle)
        throw Pop3Error(Pop3ErrorKind::NotConnected, Fill(GracefulDisconnect, m_lastResponse),
                        m_lastResponse);
}

void Pop3Client::checkNumber(int n, const CommandTexts& texts) const {
    // Asking the server for a message it does not have would cost the connection (see the class).
    if (n < 1 || (m_count >= 0 && n > m_count))
        throw Pop3Error(Pop3ErrorKind::InvalidArgument,
                        Fill(texts.unexpected, "no message " + std::to_string(n) + " in the mailbox"));
}

void Pop3Client::closeConnection(bool sendQuit) {
    if (!sendQuit && m_handle) {
        // Drop the connection without QUIT so that the server forgets the deletions (RFC 1939); libcurl
        // would otherwise send QUIT while cleaning up.
        m_handle->sockets.interrupt();
    }
    m_connected = false;
    // The canceller has interrupted the socket first, so freeing the easy handle sends no QUIT.
    m_handle.reset();
}

} // namespace corvane::mailbox
