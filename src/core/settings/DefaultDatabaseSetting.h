#pragma once
// "Set Current Database as default": the main window's command that names (or stops naming) the database
// a new mail opens.

#include <filesystem>
#include <string>

namespace corvane::settings {

/// What the command did: the check mark to show afterwards and the message to show.
struct DefaultDatabaseToggle {
    bool checked = false; ///< the command's check mark afterwards (unchanged when nothing was written)
    bool written = false; ///< "DefaultDBPath" was changed in the settings file
    bool failed = false;  ///< the settings file could not be read whole or written; `message` says why
    std::string message;
};

/// Runs the command. `checked` is its check mark now; `currentDatabase` the user's database file last
/// opened (empty when the working database has no file). Checked: "DefaultDBPath" in SETUP is emptied
/// (text 519). Not checked: when no file exists at `currentDatabase` nothing changes (text 518); otherwise
/// its path is written (text 520 naming it). Only that key of `settingsFile` changes; a settings file that
/// cannot be read whole is not rewritten, and a failed write leaves the check mark as it was.
[[nodiscard]] DefaultDatabaseToggle ToggleDefaultDatabase(bool checked,
                                                          const std::filesystem::path& currentDatabase,
                                                          const std::filesystem::path& settingsFile);

} // namespace corvane::settings
