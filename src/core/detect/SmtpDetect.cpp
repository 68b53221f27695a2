#include "detect/SmtpDetect.h"

#include "app/LogWriter.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "transmit/ConnectSmtp.h"

#include <map>

namespace corvane::detect {

namespace {

std::string authLabel(bool authenticate) {
    return app::LoadResString(authenticate ? app::text::SmtpAuthLabel : app::text::NoAuthLabel);
}

} // namespace

std::optional<TrialError> SessionTrialTarget::connect(const std::string& host, int method,
                                                      const std::string& user, const std::string& password,
                                                      int port, int connectionType) {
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
    for (const DetectionRow& row : rows) {
        const std::string where = " ( " + host + ":" + std::to_string(row.port) + " / " +
                                  authLabel(row.authenticate) + " / " +
                                  ConnectionTypeLabel(row.connectionType) + " )";
        target.disconnect(false);
        auto error =
            target.connect(host, row.authenticate ? 5 : 0, user, password, row.port, row.connectionType);
        if (error) {
            app::AppendLogLine(logPath, app::LoadResString(app::text::CannotConnectToSmtp) + where);
            if (error->certificate)
                app::AppendLogLine(logPath, error->message);
            continue;
        }
        app::AppendLogLine(logPath, app::LoadResString(app::text::ConnectedToSmtp) + where);
        target.disconnect(true);
        return {true, row.port, row.connectionType, row.authenticate};
    }
    return {};
}

std::string DetectionQuestion(const DetectionResult& result) {
    return result.port == 25 ? kDetectionPort25Question : kDetectionSaveQuestion;
}

void ApplyDetectedSettings(ServerEntry& entry, const DetectionResult& found, const std::string& user,
                           const std::string& password) {
    entry.smtpPort = found.port;
    entry.smtpConnectionType = found.connectionType;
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

std::optional<SetupFieldProblem> CheckInitialSetup(const InitialSetupFields& fields) {
    using Field = SetupFieldProblem::Field;
    if (fields.from.empty())
        return SetupFieldProblem{Field::From, "Please input Mail address."};
    if (fields.name.empty())
        return SetupFieldProblem{Field::Name, "Please input Name."};
    if (fields.smtpServer.empty())
        return SetupFieldProblem{Field::SmtpServer, "Please input SMTP server address."};
    if (fields.userId.empty())
        return SetupFieldProblem{Field::UserId, "Please input ID."};
    if (fields.password.empty())
        return SetupFieldProblem{Field::Password, "Please input Password."};
    return std::nullopt;
}

std::optional<SetupFieldProblem> CheckAutomaticSetup(const std::string& from, const std::string& smtpServer) {
    if (from.empty())
        return SetupFieldProblem{SetupFieldProblem::Field::From, "Please input Mail address."};
    if (smtpServer.empty())
        return SetupFieldProblem{SetupFieldProblem::Field::SmtpServer, "Please input SMTP server address."};
    return std::nullopt;
}

void ApplyInitialSetup(ServerEntry& entry, const DetectionResult& found, const InitialSetupFields& fields) {
    ApplyDetectedSettings(entry, found, fields.userId, fields.password);
    entry.from = fields.from;
    entry.name = fields.name;
    entry.smtpServer = fields.smtpServer;
    entry.userId = fields.userId;
    entry.password = fields.password;
}

bool NeedsInitialSetup(const ServerEntry& entry) {
    return entry.smtpServer.empty() || entry.smtpUserName.empty() || entry.smtpPassword.empty() ||
           entry.from.empty();
}

ConnectionTestResult TestSmtpConnection(SmtpTrialTarget& target, const std::string& host,
                                        const std::string& user, const std::string& password, int port,
                                        int authMode, int connectionType,
                                        const std::filesystem::path& logPath) {
    app::ResetLogFile(logPath);
    app::SetLogSwitch(true);

    const int method = authMode != 0 ? 5 : 0;
    const int type = connectionType == 1 || connectionType == 2 ? connectionType : 0;
    const std::string label = authLabel(authMode != 0);
    std::map<int, bool> tried{{465, false}, {25, false}, {26, false}, {587, false}};
    auto wasTried = [&](int p) {
        auto mark = tried.find(p);
        return mark != tried.end() && mark->second;
    };

    int current = port;
    for (;;) {
        if (auto mark = tried.find(current); mark != tried.end())
            mark->second = true;
        target.disconnect(false);
        auto error = target.connect(host, method, user, password, current, type);
        const std::string where = " ( " + host + ":" + std::to_string(current) + " / " + label + " )";
        if (!error) {
            if (current == port)
                app::AppendLogLine(logPath, app::LoadResString(app::text::ConnectedToSmtp) + where);
            else
                app::AppendLogLine(logPath, "Port setting is incorrect, change to port " +
                                                std::to_string(current) + ".");
            target.disconnect(true);
            return {current == port, current};
        }
        if (current == port) {
            app::AppendLogLine(logPath, app::LoadResString(app::text::CannotConnectToSmtp) + where);
            app::AppendLogLine(logPath, error->message);
        }
        target.disconnect(false);
        current = transmit::NextSmtpFallbackPort(method == 0 ? transmit::SmtpAuthMethod::None
                                                             : transmit::SmtpAuthMethod::Automatic,
                                                 transmit::SmtpConnectionTypeFrom(type), wasTried);
        if (current == 0)
            return {};
    }
}

} // namespace corvane::detect
