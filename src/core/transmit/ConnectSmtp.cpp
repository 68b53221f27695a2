/*
 * Opens the SMTP session with a fallback loop. The configured port goes first. After each failed
 * attempt, NextSmtpFallbackPort picks a usual port not yet marked in the tried map. The loop ends
 * when a port connects, the attempt is cancelled, or no port is left. Every attempt is logged with
 * the server, the port and the auth choice's label.
 */
#include "transmit/ConnectSmtp.h"

#include "app/LogWriter.h"
#include "app/StringTable.h"
#include "app/TextId.h"

#include <map>
#include <string>

namespace corvane::transmit {

bool ConnectSmtp(SmtpSession& session, const SmtpSettings& settings, const std::filesystem::path& logPath) {
    const SmtpAuthChoice choice = ChooseSmtpAuth(settings);
    session.setAllowUntrustedCert(settings.smtpAllowUntrustedCert);
    // Only these four ports are tracked. A configured port outside them is never marked, so the
    // fallback can still offer every one of them after it fails.
    std::map<int, bool> tried{{25, false}, {26, false}, {465, false}, {587, false}};
    auto wasTried = [&](int port) {
        auto mark = tried.find(port);
        return mark != tried.end() && mark->second;
    };

    int port = settings.smtpPort;
    for (;;) {
        const std::string portText = std::to_string(port);
        if (auto mark = tried.find(port); mark != tried.end())
            mark->second = true;
        // Resets whatever an earlier attempt left behind before the next connect.
        session.disconnect(false);
        const std::string where =
            " ( " + settings.smtpServer + ":" + portText + " / " + choice.logLabel + " )";
        try {
            session.connect(settings.smtpServer, choice.method, choice.user, choice.password, port,
                            choice.connectionType);
            app::AppendLogLine(logPath, app::LoadResString(app::text::ConnectedToSmtp) + where);
            return session.isConnected();
        } catch (const SmtpError& error) {
            app::AppendLogLine(logPath, app::LoadResString(app::text::CannotConnectToSmtp) + where);
            if (error.isCertificateError())
                app::AppendLogLine(logPath, error.what());
            if (error.code() == SmtpErrc::Cancelled)
                return false; // stopped by the user: no further ports
        } catch (const std::exception&) {
            app::AppendLogLine(logPath, app::LoadResString(app::text::CannotConnectToSmtp) + where);
        }
        port = NextSmtpFallbackPort(choice.method, choice.connectionType, wasTried);
        if (port == 0)
            return false;
    }
}

} // namespace corvane::transmit
