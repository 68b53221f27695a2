#pragma once
// Trial connections to an SMTP server without sending mail: the automatic set-up that finds a working
// port, encryption and authentication, and the connection test of the configured settings.

#include "servers/ServerEntry.h"
#include "transmit/SmtpSession.h"

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::detect {

using servers::ServerEntry;

/// Texts of the dialogs that run these trials.
inline constexpr const char* kDetectionPort25Question =
    "Connection can only be made on port 25. SMTP server may not relay emails from this port. Save settings?";
inline constexpr const char* kDetectionSaveQuestion = "Connection successful. Save settings?";
inline constexpr const char* kTestPassedText = "Connection successful.";
inline constexpr const char* kTestFailedText = "Could not connect to SMTP server.";

/// Why a trial connection failed.
struct TrialError {
    std::string message;      ///< the client's error text
    bool certificate = false; ///< the server's certificate was not accepted
};

/// The two session operations the trials use. SessionTrialTarget drives a real SmtpSession; tests may
/// script one.
class SmtpTrialTarget {
public:
    virtual ~SmtpTrialTarget() = default;
    /// Opens a connection (method 0 none, 5 automatic; type 0 plain, 1 TLS, 2 STARTTLS). Returns the
    /// error, or nothing when the connection stands.
    virtual std::optional<TrialError> connect(const std::string& host, int method, const std::string& user,
                                              const std::string& password, int port, int connectionType) = 0;
    /// Closes the connection; graceful sends QUIT. Does nothing when none is open.
    virtual void disconnect(bool graceful) = 0;
};

/// Trials on a real session (not owned), which keeps its own time-out and certificate setting.
class SessionTrialTarget final : public SmtpTrialTarget {
public:
    explicit SessionTrialTarget(transmit::SmtpSession& session) : m_session(session) {}
    std::optional<TrialError> connect(const std::string& host, int method, const std::string& user,
                                      const std::string& password, int port, int connectionType) override;
    void disconnect(bool graceful) override { m_session.disconnect(graceful); }

private:
    transmit::SmtpSession& m_session;
};

/// One row of the detection table.
struct DetectionRow {
    int port;
    int connectionType;
    bool authenticate;

    bool operator==(const DetectionRow&) const = default;
};

/// The rows the automatic set-up tries, in this order.
inline constexpr std::array<DetectionRow, 5> kDetectionRows{{
    {587, 2, true},
    {587, 1, true},
    {465, 1, true},
    {25, 0, true},
    {25, 0, false},
}};

/// One row of the detection that did not connect.
struct DetectionFailure {
    int port = 0;
    TrialError error;
};

/// The outcome of the automatic set-up; `found` false when every row failed.
struct DetectionResult {
    bool found = false;
    int port = 0;
    int connectionType = 0;
    bool authenticated = false;
    std::vector<DetectionFailure> failures = {}; ///< the rows tried before the one found (all when none was)
};

/// Tries `rows` in order against `host` until one connects, logging "Connected to SMTP server." or
/// "Unable to connect to SMTP server." with " ( host:port / SMTP|No Auth / connection label )" for each
/// (a certificate failure adds a line with its text). Closes a working connection with QUIT.
[[nodiscard]] DetectionResult DetectSmtpSettings(SmtpTrialTarget& target, const std::string& host,
                                                 const std::string& user, const std::string& password,
                                                 const std::filesystem::path& logPath,
                                                 std::span<const DetectionRow> rows = kDetectionRows);

/// The warning after every row failed: which server and ports, why, and what to check, e.g. "Could not
/// connect to smtp.example.com on port 587: Login denied. Check the server name and port, or whether the
/// server needs a login." A refused certificate adds how to accept it.
[[nodiscard]] std::string DetectionFailureText(const std::string& host, const DetectionResult& result);

/// The question the set-up asks before it stores a found result.
[[nodiscard]] std::string DetectionQuestion(const DetectionResult& result);

/// Stores a found result in `entry`: port, connection type and authentication mode (5 with authentication,
/// else 0). With authentication the method becomes 0 ("Password") and the SMTP user name and password take
/// `user` and `password`; without it both are emptied and the method stays. Used by "Automatic" and by
/// Initial Setup's "Connect".
void ApplyDetectedSettings(ServerEntry& entry, const DetectionResult& found, const std::string& user,
                           const std::string& password);

/// A required field left empty: which one, and the warning the dialog shows (caption "Notification").
struct SetupFieldProblem {
    enum class Field { From, Name, SmtpServer, UserId, Password } field;
    const char* message;
};

/// "Automatic"'s check before the detection: the sender's address, then the SMTP server.
[[nodiscard]] std::optional<SetupFieldProblem> CheckAutomaticSetup(const std::string& from,
                                                                   const std::string& smtpServer);

/// The outcome of Test Connection.
struct ConnectionTestResult {
    bool passed = false; ///< the configured port works
    int workingPort = 0; ///< the port that worked (0 when none did)
};

/// Test Connection: empties the log at `logPath` and switches log writing on, then tries the configured
/// port and, after a failure, the usual neighbours (465 for TLS; 25 then 26 without authentication on a
/// plain connection; 587 otherwise), never a port twice. On the configured port it logs the success line,
/// or the failure line followed by the error's text; a success on another port logs only
/// "Port setting is incorrect, change to port <n>.". The working settings are not changed.
[[nodiscard]] ConnectionTestResult TestSmtpConnection(SmtpTrialTarget& target, const std::string& host,
                                                      const std::string& user, const std::string& password,
                                                      int port, int authMode, int connectionType,
                                                      const std::filesystem::path& logPath);

/// The label of a connection type in these log lines: "No SSL", "SSL", "STARTTLS" or "UnknownConnType".
[[nodiscard]] std::string ConnectionTypeLabel(int connectionType);

} // namespace corvane::detect
