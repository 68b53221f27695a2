#pragma once
// What the main window does when it is first shown: open the project named on the command line, or start
// a new mail, offer the initial set-up when the standard server lacks what sending needs, and show the
// start screen.

#include "settings/Settings.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace corvane::settings {

/// The steps of the first show, in the order they run.
struct FirstShowPlan {
    std::filesystem::path projectFile; ///< open this project and do nothing else (empty: none named)
    bool newMail = false;              ///< start a new mail
    bool initialSetup = false;         ///< offer the initial set-up (before the new mail)
    bool startScreen = false;          ///< show the start screen last

    bool operator==(const FirstShowPlan&) const = default;
};

/// The plan for the command-line `arguments` (without the program name; the first one not starting with
/// "-" names the project file) and the loaded `settings`: the initial set-up is offered when the standard
/// server lacks the sender address or the SMTP server (a server without a login needs no user name or
/// password); the start screen follows when "StartShortcut" is on.
[[nodiscard]] FirstShowPlan PlanFirstShow(const std::vector<std::string>& arguments,
                                          const Settings& settings);

/// Stores the start screen's "Display Next Time" as "StartShortcut" in SETUP of `settingsFile`; only that
/// key changes. A settings file that cannot be read whole is left as it is (std::errc::io_error).
[[nodiscard]] std::error_code StoreStartShortcut(const std::filesystem::path& settingsFile, bool show);

} // namespace corvane::settings
