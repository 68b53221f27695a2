/*
 * Turns the stored SMTP numbers into a connection type and an authentication choice with its
 * credentials and log label.
 */
#include "transmit/SmtpSettings.h"

#include "app/StringTable.h"
#include "app/TextId.h"

namespace corvane::transmit {

SmtpConnectionType SmtpConnectionTypeFrom(int value) {
    switch (value) {
    case 1:
        return SmtpConnectionType::Tls;
    case 2:
        return SmtpConnectionType::StartTls;
    default:
        return SmtpConnectionType::Plain;
    }
}

SmtpAuthChoice ChooseSmtpAuth(const SmtpSettings& settings) {
    SmtpAuthChoice choice;
    choice.connectionType = SmtpConnectionTypeFrom(settings.smtpConnectionType);
    // With authentication off the plain user ID and password are still passed on, though
    // SmtpSession::connect drops them for SmtpAuthMethod::None.
    if (settings.smtpAuthType == 0) {
        choice.method = SmtpAuthMethod::None;
        choice.user = settings.userId;
        choice.password = settings.password;
        choice.logLabel = app::LoadResString(app::text::NoAuthLabel);
        return choice;
    }
    // Setting numbers differ from the enum values (0 maps to Login, which is 2), so they are
    // mapped, not cast; any protected connection ignores smtpVerifMethod.
    if (choice.connectionType != SmtpConnectionType::Plain)
        choice.method = SmtpAuthMethod::Automatic;
    else if (settings.smtpVerifMethod == 0)
        choice.method = SmtpAuthMethod::Login;
    else if (settings.smtpVerifMethod == 1)
        choice.method = SmtpAuthMethod::CramMd5;
    else
        choice.method = SmtpAuthMethod::Automatic;
    choice.user = settings.smtpUserName;
    choice.password = settings.smtpPassword;
    choice.logLabel = app::LoadResString(app::text::SmtpAuthLabel);
    return choice;
}

} // namespace corvane::transmit
