// corvane-cli smtp-detect | smtp-test
#include "CliCommand.h"
#include "Json.h"
#include "app/LogWriter.h"
#include "detect/SmtpDetect.h"
#include "settings/Settings.h"
#include "transmit/SmtpSession.h"

#include <cstdlib>
#include <iostream>

namespace corvane::cli {

namespace {

constexpr const char* SmtpUsage = R"(usage: corvane-cli smtp-detect HOST --user U [--password-env VAR]
       corvane-cli smtp-test

smtp-detect  the automatic SMTP set-up: tries the usual ports and security modes on HOST and prints the
             first that works (port, security, authentication) or "not found". The password is read from
             the environment variable VAR, or else from the first line of standard input.
smtp-test    the connection test on the standard settings of the settings file; says whether the
             configured port works or which one did instead.
Every attempt is written to the transmission log. Exit status: 0 found / passed, 2 bad usage,
3 no connection.
)";

// Prints each log line as it is written.
class PrintLog : public app::LogObserver {
public:
    explicit PrintLog(std::ostream& out) : m_out(out) {}
    // Each line is flushed at once so that every attempt appears while detection is still running.
    void logLine(std::string_view line) override { m_out << line << "\n" << std::flush; }

private:
    // Only a reference is held, so the stream must outlive this observer; both commands unregister
    // it before it goes out of scope.
    std::ostream& m_out;
};

} // namespace

int runSmtpDetectCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "", SmtpUsage);
    ParsedOptions parsed;
    // A value from parse means the command has already ended (help shown or a bad option), and
    // that value is the exit status. --user and --password-env are the options that take a value.
    if (auto done = command.parse(args, {}, {"--user", "--password-env"}, parsed))
        return *done;
    // Exactly one positional word, the host, is accepted, and --user is required.
    if (parsed.positional.size() != 1 || !parsed.value("--user"))
        return command.usageError("smtp-detect takes a host and --user");
    std::string password;
    if (auto var = parsed.value("--password-env")) {
        const char* value = std::getenv(var->c_str());
        if (!value)
            return command.usageError("the environment variable " + *var + " is not set");
        password = value;
    } else {
        // Without --password-env the password is the first line of standard input. A trailing CR
        // is dropped so that CRLF input gives the same password, and empty input leaves the
        // password empty.
        std::getline(ctx.in, password);
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
    }
    const settings::Settings settings = settings::LoadSettings(ctx.settingsPath());
    // With --json the log lines go to standard error, so standard output carries only the JSON
    // object.
    PrintLog printer(ctx.json ? ctx.err : ctx.out);
    // The observer points at a local object and is cleared before `printer` goes out of scope.
    app::SetLogObserver(&printer);
    app::SetLogSwitch(true);
    // Each run starts a fresh log file, and the detection is handed the same path.
    app::ResetLogFile(ctx.dataDir / "log.txt");
    transmit::SmtpSession session;
    session.setAllowUntrustedCert(settings.smtpAllowUntrustedCert);
    detect::SessionTrialTarget target(session);
    auto found = detect::DetectSmtpSettings(target, parsed.positional[0], *parsed.value("--user"), password,
                                            ctx.dataDir / "log.txt");
    app::SetLogObserver(nullptr);
    if (ctx.json) {
        // Port and security are written even when nothing was found.
        ctx.out << "{\"found\":" << (found.found ? "true" : "false") << ",\"port\":" << found.port
                << ",\"security\":" << JsonString(detect::ConnectionTypeLabel(found.connectionType))
                << ",\"authentication\":" << (found.authenticated ? "true" : "false") << "}\n";
    } else if (found.found) {
        ctx.out << "port " << found.port << ", " << detect::ConnectionTypeLabel(found.connectionType) << ", "
                << (found.authenticated ? "with authentication" : "without authentication") << "\n";
    } else {
        ctx.out << "not found\n";
    }
    return found.found ? ExitDone : ExitNoConnection;
}

int runSmtpTestCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "", SmtpUsage);
    if (auto shown = command.help(args))
        return *shown;
    if (!args.empty())
        return command.usageError("smtp-test takes no arguments");
    const settings::Settings s = settings::LoadSettings(ctx.settingsPath());
    // Port, authentication and connection type come from the settings as they stand; only an empty
    // server is refused before connecting.
    if (s.smtpServer.empty())
        return command.usageError("no SMTP server is set (settings set SETUP SMTPServer HOST)");
    PrintLog printer(ctx.json ? ctx.err : ctx.out);
    app::SetLogObserver(&printer);
    app::SetLogSwitch(true);
    app::ResetLogFile(ctx.dataDir / "log.txt");
    transmit::SmtpSession session;
    session.setAllowUntrustedCert(s.smtpAllowUntrustedCert);
    detect::SessionTrialTarget target(session);
    auto result = detect::TestSmtpConnection(target, s.smtpServer, s.smtpUserName, s.smtpPassword, s.smtpPort,
                                             s.smtpAuthType, s.smtpConnectionType, ctx.dataDir / "log.txt");
    app::SetLogObserver(nullptr);
    // working_port is 0 when no other port worked, as the text output below reads it.
    if (ctx.json)
        ctx.out << "{\"passed\":" << (result.passed ? "true" : "false")
                << ",\"working_port\":" << result.workingPort << "}\n";
    else if (result.passed)
        ctx.out << "The connection test passed on port " << s.smtpPort << ".\n";
    else if (result.workingPort != 0)
        ctx.out << "Port setting is incorrect, change to port " << result.workingPort << ".\n";
    else
        ctx.out << "The connection test failed.\n";
    return result.passed ? ExitDone : ExitNoConnection;
}

} // namespace corvane::cli
