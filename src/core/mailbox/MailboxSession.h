#pragma once
// The POP3 operations the mailbox checks call, in the order they call them. Pop3Client is the real one;
// tests put a scripted one in its place to provoke faults a real server cannot be made to show.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::mailbox {

/// Where and how to log in to a POP3 mailbox.
struct Pop3Account {
    std::string server;
    int port = 110;
    std::string user;
    std::string password;
    bool implicitTls = false;        ///< pop3s: TLS before the greeting
    bool allowUntrustedCert = false; ///< accept a certificate that cannot be verified (off by default)
    std::string caFile;              ///< extra trusted certificates (PEM); empty for the system's store

    /// Server, user and password non-empty and the port from 1 to 65535.
    [[nodiscard]] bool IsComplete() const {
        return !server.empty() && !user.empty() && !password.empty() && port >= 1 && port <= 65535;
    }
};

/// Number of messages and their total size, as STAT gives them.
struct MailboxStat {
    int count = 0;
    std::int64_t size = 0;
};

/// One POP3 session. Messages are numbered from 1 as at log-in; a deleted message keeps the others'
/// numbers until QUIT, which makes deletions final. Every operation raises Pop3Error on failure.
class MailboxSession {
public:
    virtual ~MailboxSession() = default;
    /// Connects (TLS first when asked), reads the greeting and logs in with USER and PASS.
    virtual void Connect(const Pop3Account& account) = 0;
    virtual void Noop() = 0;
    virtual MailboxStat Stat() = 0;
    /// The size of message `n` (LIST n).
    virtual std::int64_t GetMessageSize(int n) = 0;
    /// The header of message `n` (TOP n 0), up to and including the blank line.
    virtual std::string GetMessageHeader(int n) = 0;
    /// The whole message `n` (RETR n).
    virtual std::string Retrieve(int n) = 0;
    /// The server's unique id of every message (UIDL), message n at index n - 1. Raises Pop3Error with
    /// kind Command when the server refuses the command (it knows no UIDL).
    virtual std::vector<std::string> UniqueIds() = 0;
    /// Marks message `n` for deletion (DELE n).
    virtual void Delete(int n) = 0;
    /// With `graceful`, QUIT first (deletions become final; an error answer is raised after the
    /// connection is closed); without, the connection is dropped and the server forgets the deletions.
    /// Does nothing when not connected.
    virtual void Disconnect(bool graceful) = 0;
};

} // namespace corvane::mailbox
