#pragma once
// The rules of the Advanced SMTP Server Settings dialog: how the working values of the Server Settings
// dialog show in its controls, which controls are enabled, the checks of OK and what OK writes back.

#include "servers/ServerSettingsForm.h"

#include <optional>
#include <string>

namespace corvane::servers {

inline constexpr const char* kPortIncorrectText = "The SMTP Port is incorrect";
inline constexpr const char* kNoMethodText = "Please input the authentication method.";
inline constexpr const char* kNoUserNameText = "Please input the user name.";
inline constexpr const char* kNoPasswordText = "Please input the password.";

/// The controls of the dialog as plain values.
struct AdvancedForm {
    std::string portText;
    int connectionIndex = 0;    ///< 0 "None", 1 "SSL/TLS", 2 "STARTTLS"
    bool authRequired = false;  ///< "SMTP server requires authentication"
    bool popBeforeSmtp = false; ///< the hidden "Init POP3 session before SMTP" radio button
    int methodIndex = -1;       ///< 0 "Password", 1 "Cram-Md5", -1 none chosen
    std::string userName;
    std::string password;
    bool operator==(const AdvancedForm&) const = default;
};

/// Which controls are enabled.
struct AdvancedEnabling {
    bool method = false;
    bool userName = false;
    bool password = false;
};

/// A check of OK that failed: the control to focus and the message.
struct AdvancedProblem {
    enum class Field { Port, Method, UserName, Password } field;
    const char* message;
};

/// The form on opening: `current` with the port, connection type, SMTP user and password of the parent
/// and, by the mode, the check box, radio button and method (a mode other than 0, 4, 5, 6 leaves those).
[[nodiscard]] AdvancedForm AdvancedFormFrom(const AdvancedValues& working, const std::string& userName,
                                            const std::string& password, AdvancedForm current = {});

/// With authentication off nothing below it is enabled; user name and password also stay disabled while
/// the POP3 radio button is selected.
[[nodiscard]] AdvancedEnabling AdvancedEnablingOf(const AdvancedForm& form);

/// OK's checks in order: a port that is not a number from 1 to 65535, then with authentication: no
/// method, an empty user name, an empty password.
[[nodiscard]] std::optional<AdvancedProblem> CheckAdvancedForm(const AdvancedForm& form);

/// Writes a checked form into the parent's working values and its SMTP user and password fields.
void StoreAdvancedForm(const AdvancedForm& form, AdvancedValues& working, std::string& userName,
                       std::string& password);

} // namespace corvane::servers
