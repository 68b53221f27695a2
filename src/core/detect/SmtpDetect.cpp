/*
 * Runs trial SMTP connections through SmtpTrialTarget, either walking a table of rows until one
 * connects or testing a configured port and then falling back to other ports. SessionTrialTarget
 * maps the numeric method and connection type onto a transmit::SmtpSession and turns its
 * exceptions into TrialError values, so the trial loops deal only with optional errors. Every
 * trial first closes any earlier connection without QUIT, logs its outcome, and closes a working
 * connection with QUIT. A DetectionResult carries the found row and the failed ones;
 * DetectionFailureText condenses the failures into a warning, and ApplyDetectedSettings writes a
 * found row into a ServerEntry.
 */
#include "detect/SmtpDetect.h"

#include "app/LogWriter.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "transmit/ConnectSmtp.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace corvane::detect {

namespace {

std::string authLabel(bool authenticate) {
    // The label comes from the string table, so the log shows the translated "SMTP" or
    // no-authentication text.
    return app::LoadResString(authenticate ? app::text::SmtpAuthLabel : app::text::NoAuthLabel);
}

} // namespace

std::optional<TrialError> SessionTrialTarget::connect(const std::string& host, int method,
                                                      const std::string& user, const std::string& password,
                                                      int port, int connectionType) {
    // Method 0 maps to None, 1 to CramMd5 and 2 to Login; any other value, including the 5 the
    // trials pass, maps to Automatic.
    const auto authMethod = method == 0 ? transmit::SmtpAuthMethod::None
                                        : (method == 1 ? transmit::SmtpAuthMethod::CramMd5
                                                       : (method == 2 ? transmit::SmtpAuthMethod::Login
                                                                      : transmit::SmtpAuthMethod::Automatic));
    try {
        m_session.connect(host, authMethod, user, password, port,
                          transmit::SmtpConnectionTypeFrom(connectionType));
        return std::nullopt;
    } catch (const transmit::SmtpError& error) {
        return TrialError{error.what(), error.isCertificateError()};
    } catch (const std::exception& error) {
        return TrialError{error.what(), false};
    }
}

std::string ConnectionTypeLabel(int connectionType) {
    switch (connectionType) {
    case 0:
        return "No SSL";
    case 1:
        return "SSL";
    case 2:
        return "STARTTLS";
    default:
        return "UnknownConnType";
    }
}

DetectionResult DetectSmtpSettings(SmtpTrialTarget& target, const std::string& host, const std::string& user,
                                   const std::string& password, const std::filesystem::path& logPath,
                                   std::span<const DetectionRow> rows) {
    DetectionResult result;
    for (const DetectionRow& row : rows) {
        const std::string where = " ( " + host + ":" + std::to_string(row.port) + " / " +
                                  authLabel(row.authenticate) + " / " +
                                  ConnectionTypeLabel(row.connectionType) + " )";
        // Closing without QUIT before each row drops whatever the previous failed row may have
        // left open.
        target.disconnect(false);
        auto error =
            target.connect(host, row.authenticate ? 5 : 0, user, password, row.port, row.connectionType);
        if (error) {
            app::AppendLogLine(logPath, app::LoadResString(app::text::CannotConnectToSmtp) + where);
            // Only a certificate failure adds the client's text as a second line; other failures
            // log just the location line.
            if (error->certificate)
                app::AppendLogLine(logPath, error->message);
            result.failures.push_back({row.port, std::move(*error)});
            continue;
        }
        app::AppendLogLine(logPath, app::LoadResString(app::text::ConnectedToSmtp) + where);
        // The first row that connects ends the search; the remaining rows are never tried.
        target.disconnect(true);
        result.found = true;
        result.port = row.port;
        result.connectionType = row.connectionType;
        result.authenticated = row.authenticate;
        return result;
    }
    // Every row failed: found stays false and failures holds one entry per row.
    return result;
}

std::string DetectionFailureText(const std::string& host, const DetectionResult& result) {
    std::vector<int> ports;
    std::vector<std::string> reasons;
    bool certificate = false;
    for (const DetectionFailure& failure : result.failures) {
        // Ports are listed once each, in the order first seen; failures on 587, 587 and 465 give
        // 587 and 465.
        if (std::find(ports.begin(), ports.end(), failure.port) == ports.end())
            ports.push_back(failure.port);
        // A reason ends the sentence of its own: its closing full stop would be doubled.
        std::string reason = failure.error.message;
        // For example, "Login denied. " becomes "Login denied". A reason that is empty after this,
        // or repeats an earlier one, is dropped.
        while (!reason.empty() &&
               (reason.back() == '.' || std::isspace(static_cast<unsigned char>(reason.back()))))
            reason.pop_back();
        if (!reason.empty() && std::find(reasons.begin(), reasons.end(), reason) == reasons.end())
            reasons.push_back(std::move(reason));
        certificate = certificate || failure.error.certificate;
    }
    std::string text = "Could not connect to " + host;
    for (size_t i = 0; i < ports.size(); ++i)
        text += (i == 0 ? " on port " : i + 1 == ports.size() ? " or " : ", ") + std::to_string(ports[i]);
    for (size_t i = 0; i < reasons.size(); ++i)
        text += (i == 0 ? ": " : "; ") + reasons[i];
    text += ". Check the server name and port, or whether the server needs a login.";
    if (certificate)
        text += " The server's certificate was not accepted: if you trust this server, tick \"Accept an "
                "untrusted certificate\".";
    return text;
}

std::string DetectionQuestion(const DetectionResult& result) {
    // Only port 25 gets the warning that the server may not relay mail; every other port gets the
    // plain save question.
    return result.port == 25 ? kDetectionPort25Question : kDetectionSaveQuestion;
}

void ApplyDetectedSettings(ServerEntry& entry, const DetectionResult& found, const std::string& user,
                           const std::string& password) {
    entry.smtpPort = found.port;
    entry.smtpConnectionType = found.connectionType;
    // Without authentication, smtpVerifMethod keeps its earlier value; only an authenticated
    // result resets it to 0.
    entry.smtpAuthType = found.authenticated ? 5 : 0;
    if (found.authenticated) {
        entry.smtpVerifMethod = 0;
        entry.smtpUserName = user;
        entry.smtpPassword = password;
    } else {
        entry.smtpUserName.clear();
        entry.smtpPassword.clear();
    }
}

// Unlike CheckInitialSetup, the name is not required here; only the address and the server are.
std::optional<SetupFieldProblem> CheckAutomaticSetup(const std::string& from, const std::string& smtpServer) {
    if (from.empty())
        return SetupFieldProblem{SetupFieldProblem::Field::From, "Please input Mail address."};
    if (smtpServer.empty())
        return SetupFieldProblem{SetupFieldProblem::Field::SmtpServer, "Please input SMTP server address."};
    return std::nullopt;
}

ConnectionTestResult TestSmtpConnection(SmtpTrialTarget& target, const std::string& host,
                                        const std::string& user, const std::string& password, int port,
                                        int authMode, int connectionType,
                                        const std::filesystem::path& logPath) {
    // The log is emptied before logging is switched on, so the file holds only this test.
    app::ResetLogFile(logPath);
    app::SetLogSwitch(true);

    // Any non-zero authMode becomes method 5 (Automatic), and a connection type other than 1 or 2
    // is tried as plain.
    const int method = authMode != 0 ? 5 : 0;
    const int type = connectionType == 1 || connectionType == 2 ? connectionType : 0;
    const std::string label = authLabel(authMode != 0);
    // Only these four ports are tracked. A configured port outside them, such as 2525, is never
    // marked as tried.
    std::map<int, bool> tried{{465, false}, {25, false}, {26, false}, {587, false}};
    auto wasTried = [&](int p) {
        auto mark = tried.find(p);
        return mark != tried.end() && mark->second;
    };

    int current = port;
    // The loop ends on the first success or when no fallback port is left.
    for (;;) {
        if (auto mark = tried.find(current); mark != tried.end())
            mark->second = true;
        target.disconnect(false);
        auto error = target.connect(host, method, user, password, current, type);
        const std::string where = " ( " + host + ":" + std::to_string(current) + " / " + label + " )";
        // For example, if configured port 25 fails and 587 then works, the result is {false, 587}:
        // passed is true only for the configured port.
        if (!error) {
            if (current == port)
                app::AppendLogLine(logPath, app::LoadResString(app::text::ConnectedToSmtp) + where);
            else
                app::AppendLogLine(logPath, "Port setting is incorrect, change to port " +
                                                std::to_string(current) + ".");
            target.disconnect(true);
            return {current == port, current};
        }
        // Failures on fallback ports are not logged; only the configured port's failure and its
        // error text are.
        if (current == port) {
            app::AppendLogLine(logPath, app::LoadResString(app::text::CannotConnectToSmtp) + where);
            app::AppendLogLine(logPath, error->message);
        }
        target.disconnect(false);
        // NextSmtpFallbackPort chooses the next port from the method, the connection type and the
        // ports already tried; 0 means none is left, and the result is then {false, 0}.
        current = transmit::NextSmtpFallbackPort(method == 0 ? transmit::SmtpAuthMethod::None
                                                             : transmit::SmtpAuthMethod::Automatic,
                                                 transmit::SmtpConnectionTypeFrom(type), wasTried);
        if (current == 0)
            return {};
    }
}

} // namespace corvane::detect
