#pragma once
// The rules of the POP3 server settings dialog in its two forms: the mailbox of the standard server
// settings (returned mail) and the unsubscribe mailbox with its stop mail address. Which values the form
// shows, what OK and "Connection Test" refuse, and where the values go.

#include "mailbox/MailboxSession.h"
#include "settings/Settings.h"

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::mailbox {

/// The two forms of the dialog.
enum class Pop3FormKind {
    ServerSettings, ///< the POP3 fields of the standard server entry (returned mail)
    Unsubscribe,    ///< section "UNSUBSCRIBE", with the stop mail address
};

/// The dialog's fields as the user sees them; the port is the text of its field.
struct Pop3ServerForm {
    std::string server;
    std::string user;
    std::string password;
    std::string port;
    bool useSsl = false;
    bool allowUntrustedCert = false;
    std::string stopMail; ///< the unsubscribe form only
    bool operator==(const Pop3ServerForm&) const = default;
};

/// The fields of the form, for the one a check refuses.
enum class Pop3FormField { Server, User, Password, Port, StopMail };

/// What OK or "Connection Test" refuses: the field that gets the focus and the message of the box.
struct Pop3FormProblem {
    Pop3FormField field;
    std::string message;
    bool operator==(const Pop3FormProblem&) const = default;
};

/// The message of an empty field.
inline constexpr const char* Pop3EmptyValueText = "The value must not be empty";
/// The messages of a port that is no integer, or one out of range.
inline constexpr const char* Pop3PortNotIntegerText = "Enter an integer.";
inline constexpr const char* Pop3PortRangeText = "Enter an integer between 1 and 65535.";

/// The form showing `account`: a port outside 0 ... 65535 is shown as 110 in the server settings form
/// and as 0 in the unsubscribe form.
[[nodiscard]] Pop3ServerForm Pop3FormOf(Pop3FormKind kind, const Pop3Account& account,
                                        const std::string& stopMail = {});

/// The first thing OK refuses, in this order: the port (an integer from 1 to 65535), then the first empty
/// of server, user ID and password, and in the unsubscribe form the stop mail address. With
/// `connectionTest` the stop mail address is not needed. Nothing when the form is acceptable.
[[nodiscard]] std::optional<Pop3FormProblem> CheckPop3Form(Pop3FormKind kind, const Pop3ServerForm& form,
                                                           bool connectionTest = false);

/// The mailbox the form describes (the port as an integer; 0 when it is none). For forms CheckPop3Form
/// accepted.
[[nodiscard]] Pop3Account AccountOfForm(const Pop3ServerForm& form);

/// The unsubscribe form of the settings: "Addr", "ID", "PW", "Port", "SSL", "AllowUntrustedCert" and
/// "StopMail" of section "UNSUBSCRIBE".
[[nodiscard]] Pop3ServerForm UnsubscribeFormOf(const settings::Settings& s);

/// OK of the unsubscribe form: writes "Port", "SSL", "Addr", "ID", "PW", "StopMail" and
/// "AllowUntrustedCert" into section "UNSUBSCRIBE" of the settings file at `settingsFile` (every other
/// key stays as stored) and into `s`, which the unsubscribe check then uses. Returns an empty text on
/// success, else why the file was not written (`s` is then unchanged).
[[nodiscard]] std::string StoreUnsubscribeForm(const Pop3ServerForm& form, settings::Settings& s,
                                               const std::filesystem::path& settingsFile);

} // namespace corvane::mailbox
