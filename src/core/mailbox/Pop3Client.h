#pragma once
// POP3 over libcurl: one easy handle and one connection for the whole session, every command a custom
// request on it, so that DELE takes effect at QUIT as RFC 1939 requires.

#include "mailbox/MailboxSession.h"

#include <memory>
#include <string>

namespace corvane::mailbox {

/// The real POP3 client. Owns its libcurl handle and the connection; not thread-safe (one thread uses it
/// at a time). Initialises libcurl once per process on construction.
///
/// libcurl closes a connection, sending QUIT, as soon as a command is answered with an error. After any
/// failed operation the session is therefore closed: further commands raise NotConnected, Disconnect does
/// nothing, and the client never logs in again by itself (a new connection would number the messages
/// anew). The connection follows the policy every mail protocol shares (net::ApplyConnectionPolicy): direct,
/// never through a proxy. The password is never logged: the status lines are read from the dialogue
/// net::ProtocolTrace follows, which masks it.
class Pop3Client final : public MailboxSession {
public:
    Pop3Client();
    ~Pop3Client() override;
    Pop3Client(const Pop3Client&) = delete;
    Pop3Client& operator=(const Pop3Client&) = delete;

    void Connect(const Pop3Account& account) override;
    void Noop() override;
    MailboxStat Stat() override;
    std::int64_t GetMessageSize(int n) override;
    std::string GetMessageHeader(int n) override;
    std::string Retrieve(int n) override;
    std::vector<std::string> UniqueIds() override;
    void Delete(int n) override;
    void Disconnect(bool graceful) override;

    /// True between a successful Connect and Disconnect or the first failed command.
    [[nodiscard]] bool IsConnected() const { return m_connected; }
    /// The server's last status line ("+OK ..." or "-ERR ..."), without its line end.
    [[nodiscard]] const std::string& LastResponse() const { return m_lastResponse; }

private:
    struct Handle;
    enum class Reply { Line, MultiLine };
    struct CommandTexts {
        const char* unexpected;  ///< "Unexpected ... response, Last Response: %1"
        const char* notReceived; ///< "Failed to receive ... response" or null
    };
    void perform(const std::string& command, Reply reply, const CommandTexts& texts, bool connecting);
    [[noreturn]] void fail(int curlCode, const CommandTexts& texts, bool connecting);
    void requireConnected(const CommandTexts& texts) const;
    void checkNumber(int n, const CommandTexts& texts) const;
    void closeConnection(bool sendQuit);

    std::unique_ptr<Handle> m_handle;
    std::string m_lastResponse;
    std::string m_data;
    bool m_connected = false;
    int m_count = -1; ///< the STAT count once known
};

} // namespace corvane::mailbox
