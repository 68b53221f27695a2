#pragma once
// One SMTP session on libcurl: one easy handle in its own multi handle, so the connection made by connect()
// carries every message of a transmission until disconnect().

#include "net/CurlEasy.h"
#include "net/CurlMulti.h"
#include "net/ProtocolTrace.h"
#include "net/TransferCanceller.h"
#include "transmit/SmtpProtocolTrace.h"
#include "transmit/SmtpSettings.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::transmit {

/// An SMTP client session. It belongs to one thread (the owner), which calls connect, sendMessage and
/// disconnect; the only call allowed from another thread is disconnect(false), which makes a command in
/// progress on the owner fail at once with SmtpErrc::Cancelled. Every failing operation raises SmtpError.
///
/// A refused command ends the transaction and its connection (libcurl closes it); the session stays open
/// and the next message goes over a fresh connection with the same settings, so nothing of a refused
/// transaction reaches the next message. A connection that breaks, times out or is cancelled closes the
/// session: isConnected() turns false and sendMessage refuses until the next connect.
///
/// The connection follows the policy every mail protocol shares (net::ApplyConnectionPolicy): direct, never
/// through a proxy; TLS certificates and host names verified unless setAllowUntrustedCert(true), against
/// the system's authorities and those of setCaFile. No line of the dialogue is written anywhere (AUTH lines
/// carry credentials).
class SmtpSession : private net::TraceListener {
public:
    SmtpSession();
    /// Closes an open connection without QUIT.
    ~SmtpSession() override;
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    /// The limit for each wait on the server (connect, each reply, each part of the message): 60 seconds
    /// unless changed. Takes effect at the next connect.
    void setTimeout(std::chrono::milliseconds timeout);
    /// Accept servers whose certificate or host name cannot be verified. Takes effect at the next connect.
    void setAllowUntrustedCert(bool allow);
    /// Certificates (PEM) to trust besides the system's, for a server with a private authority; empty
    /// (the default) for the system's only. Takes effect at the next connect.
    void setCaFile(std::string path);

    /// Opens the session: drops any previous connection without QUIT, connects to host:port (TLS from the
    /// start for SmtpConnectionType::Tls), reads the greeting, greets with EHLO (HELO where EHLO is
    /// refused), upgrades with STARTTLS for SmtpConnectionType::StartTls and authenticates with `method`
    /// (user and password are ignored for SmtpAuthMethod::None); then checks the connection with NOOP.
    /// Raises SmtpError on any failure, leaving the session closed.
    void connect(const std::string& host, SmtpAuthMethod method, const std::string& user,
                 const std::string& password, int port, SmtpConnectionType type);

    /// Sends one message: MAIL FROM `sender`, RCPT TO for every address of `recipients` (To, Cc and Bcc),
    /// DATA with `data` (CRLF line ends; dot-stuffing and the end-of-message line are added here).
    /// Raises SmtpError on the first failure; SmtpErrc::NotConnected when the session is closed,
    /// SmtpErrc::InvalidAddress for an empty recipient list or an address holding CR, LF, NUL, '<' or '>'.
    /// `beforeLastBytes`, when given, runs before the last bytes of `data` go out: until it returns, the
    /// server cannot take the message (the owner waits there for work that must be done first). What it
    /// raises stops the message before its last bytes, closes the session and is raised here. A failure
    /// without a reply once the last bytes were handed over (the connection broke, timed out or was
    /// stopped before the answer to the final ".") raises an SmtpError whose unanswered() is true.
    void sendMessage(std::string_view sender, const std::vector<std::string>& recipients,
                     std::string_view data, std::function<void()> beforeLastBytes = {});

    /// Closes the session. Graceful: QUIT is sent and its reply read (the reply is not checked). Not
    /// graceful: the socket is closed at once. Does nothing on a closed session. Never raises. From a
    /// thread other than the owner, while a command runs: the command fails promptly with
    /// SmtpErrc::Cancelled and the owner closes the connection without QUIT.
    void disconnect(bool graceful) noexcept;

    /// True between a successful connect and a disconnect or lost connection. Safe from any thread.
    [[nodiscard]] bool isConnected() const { return m_open.load(); }
    /// The code of the server's last reply (0 before the first); replies to QUIT are not taken. Owner only.
    [[nodiscard]] int lastReplyCode() const { return m_trace.lastReplyCode(); }
    /// The server's last reply, its lines joined by CR LF. Owner only.
    [[nodiscard]] const std::string& lastReplyText() const { return m_trace.lastReplyText(); }

private:
    enum class Abort { None, Timeout, Cancelled };

    void createHandles();
    void closeConnection(bool graceful);
    void runTransfer(std::uint64_t generation);
    [[nodiscard]] bool shouldAbort();
    void noteActivity();
    [[nodiscard]] SmtpError cancelledError() const;

    void lineSent(std::string_view line) override;
    void lineReceived(std::string_view line) override;
    void dataMoved() override;

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static size_t onRead(char* buffer, size_t size, size_t count, void* self);
    static size_t onWrite(char* data, size_t size, size_t count, void* self);

    // Settings of the current session.
    std::chrono::milliseconds m_timeout{60000};
    bool m_allowUntrusted = false;
    std::string m_caFile;
    std::string m_url;
    SmtpAuthMethod m_method = SmtpAuthMethod::None;
    std::string m_user;
    std::string m_password;
    SmtpConnectionType m_type = SmtpConnectionType::Plain;

    // Shared with a disconnecting thread. The canceller outlives the handles: libcurl closes their
    // sockets through it.
    net::TransferCanceller m_canceller;
    std::atomic<bool> m_open{false};
    std::mutex m_operation; ///< held by the owner for the length of each operation

    // The dialogue of the transfer in progress (owner thread).
    SmtpProtocolTrace m_trace;
    net::ProtocolTrace m_dialogue{*this};

    // libcurl handles; the easy handle is in the multi handle only while a transfer runs.
    std::unique_ptr<net::CurlMulti> m_multi;
    std::unique_ptr<net::CurlEasy> m_easy;
    curl_slist* m_recipients = nullptr;

    // The transfer in progress (owner thread).
    std::string_view m_upload;
    size_t m_uploadPos = 0;
    std::function<void()> m_beforeLastBytes;
    std::exception_ptr m_hookError; ///< what m_beforeLastBytes raised in the transfer in progress
    std::uint64_t m_runGeneration = 0;
    Abort m_abort = Abort::None;
    bool m_writeFailed = false; ///< the transfer in progress failed writing to the server
    std::chrono::steady_clock::time_point m_lastActivity;
};

} // namespace corvane::transmit
