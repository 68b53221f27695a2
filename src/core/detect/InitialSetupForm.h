#pragma once
// The rules of the Initial Setup dialog: which fields it needs, which connections "Connect" tries, what a
// found connection stores, when the program offers the dialog at start-up, and the fields that Cancel keeps
// in the settings file for the next opening.

#include "detect/SmtpDetect.h"
#include "settings/Settings.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace corvane::detect {

/// The fields of the Initial Setup dialog. The first five keep their order so that a brace list of them
/// still reads as before the port and the login choice came.
struct InitialSetupFields {
    std::string from;
    std::string name;
    std::string smtpServer;
    std::string userId;   ///< SMTP user ID; used only when `needsLogin`
    std::string password; ///< SMTP password, plain; used only when `needsLogin`
    int port = 0;         ///< 0: "Automatic", the usual ports 587, 465 and 25
    bool needsLogin = true;
    bool allowUntrustedCert = false;

    bool operator==(const InitialSetupFields&) const = default;
};

/// Initial Setup's check before "Connect", in the order of the struct: sender address, name and SMTP
/// server are required; user ID and password only when the server needs a login.
[[nodiscard]] std::optional<SetupFieldProblem> CheckInitialSetup(const InitialSetupFields& fields);

/// The connections "Connect" tries, in order. A port given: STARTTLS, implicit TLS, then plain on that
/// port. "Automatic": the detection table. With a login every row authenticates (the table's last row,
/// port 25 without authentication, stays as the table has it); without one no row does.
[[nodiscard]] std::vector<DetectionRow> InitialSetupRows(const InitialSetupFields& fields);

/// "Connect" after the user agreed to save: the detected settings (with the user ID and password as SMTP
/// credentials when the found connection authenticates, emptied when it does not), then sender, name and
/// server from the fields, and with a login the user ID and password as the POP3 ones too.
void ApplyInitialSetup(ServerEntry& entry, const DetectionResult& found, const InitialSetupFields& fields);

/// True when the standard entry lacks the SMTP server or the sender address, so the program opens Initial
/// Setup at start-up. A server without a login is set up (settings::PlanFirstShow follows the same rule).
[[nodiscard]] bool NeedsInitialSetup(const ServerEntry& entry);

/// What the dialog shows when it opens: the fields that a Cancel kept in `settingsFile`, else the standard
/// server of `settings` (port "Automatic" and a login while no server is stored).
[[nodiscard]] InitialSetupFields InitialSetupStart(const std::filesystem::path& settingsFile,
                                                   const settings::Settings& settings);

/// Keeps `fields` in `settingsFile` (section "INITIALSETUP") for the next opening; the password is stored
/// encoded like every server password of the file. Other keys stay as they are. A file that cannot be
/// read whole is left alone (std::errc::io_error).
[[nodiscard]] std::error_code KeepInitialSetupFields(const std::filesystem::path& settingsFile,
                                                     const InitialSetupFields& fields);

/// Removes what KeepInitialSetupFields kept (after the set-up was saved); nothing when nothing is kept.
[[nodiscard]] std::error_code DropInitialSetupFields(const std::filesystem::path& settingsFile);

} // namespace corvane::detect
