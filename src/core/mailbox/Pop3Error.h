#pragma once
// The error a POP3 operation raises: what went wrong as a kind, the user-facing text (the mail component's
// own wording, with the server's last answer or the system's detail filled in), and that answer apart.

#include <stdexcept>
#include <string>

namespace corvane::mailbox {

/// What failed.
enum class Pop3ErrorKind {
    InvalidArgument, ///< a server name, user ID, password or message number that cannot be sent
    Connect,         ///< no connection (name lookup, refused, time-out)
    Certificate,     ///< the server's TLS certificate or host name was not accepted
    Tls,             ///< any other TLS failure
    Login,           ///< greeting, USER or PASS answered with an error
    Command,         ///< a command answered with an error or an answer that cannot be read
    Receive,         ///< the connection broke or timed out while an answer was awaited
    NotConnected,    ///< the session is closed (after an error the connection is gone)
};

/// Raised by every failing POP3 operation. what() is the text for the user and the log; it never holds a
/// password.
class Pop3Error : public std::runtime_error {
public:
    Pop3Error(Pop3ErrorKind kind, const std::string& message, std::string serverReply = {}, int curlCode = 0)
        : std::runtime_error(message), m_kind(kind), m_serverReply(std::move(serverReply)),
          m_curlCode(curlCode) {}

    [[nodiscard]] Pop3ErrorKind kind() const { return m_kind; }
    /// The server's last status line ("-ERR ..."), empty when none came.
    [[nodiscard]] const std::string& serverReply() const { return m_serverReply; }
    /// libcurl's result code of the failed transfer, 0 when the error was found without one.
    [[nodiscard]] int curlCode() const { return m_curlCode; }

private:
    Pop3ErrorKind m_kind;
    std::string m_serverReply;
    int m_curlCode;
};

} // namespace corvane::mailbox
