/*
 * Sets or clears SETUP/DefaultDBPath. ToggleDefaultDatabase picks the value: empty to clear it, or
 * the current database path to set it. WriteDefaultPath then loads a fresh CIniFile, sets the key
 * and saves it. The check mark flips only after that write succeeds, and the message comes from
 * the string table, filled with the path when one was set.
 */
#include "settings/DefaultDatabaseSetting.h"

#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"
#include "settings/CIniFile.h"

#include <system_error>

namespace corvane::settings {

namespace {

namespace text = app::text;

constexpr std::string_view kSection = "SETUP";
constexpr std::string_view kKey = "DefaultDBPath";

// Writes `value` as DefaultDBPath; the reason when it could not be.
std::string WriteDefaultPath(const std::filesystem::path& settingsFile, std::string_view value) {
    // Diagnostics are switched off. A partial read is caught through StoppedEarly, so a file read
    // only in part is never saved back over the whole.
    CIniFile ini(settingsFile);
    ini.SetDiagnosticOutput(nullptr);
    (void)ini.Load();
    if (ini.StoppedEarly())
        return "The settings file " + settingsFile.string() +
               " could not be read whole; it was left as it is.";
    if (!ini.SetText(kSection, kKey, value))
        return "This path cannot be stored in the settings file: " + std::string(value);
    if (!ini.Save())
        return "The settings file " + settingsFile.string() +
               " could not be written: " + ini.LastError().message();
    return {};
}

} // namespace

DefaultDatabaseToggle ToggleDefaultDatabase(bool checked, const std::filesystem::path& currentDatabase,
                                            const std::filesystem::path& settingsFile) {
    DefaultDatabaseToggle result;
    result.checked = checked;
    std::string value;
    if (!checked) {
        std::error_code ec;
        // Errors from is_regular_file land in ec and count as no file, so a missing or unreadable
        // path ends here with nothing written.
        if (currentDatabase.empty() || !std::filesystem::is_regular_file(currentDatabase, ec)) {
            result.message = app::LoadResString(text::NoDatabaseFileOpened);
            return result;
        }
        value = currentDatabase.string();
    }
    // An empty text means success. Any other text is the reason shown to the user, and the check
    // mark stays as passed in.
    if (std::string problem = WriteDefaultPath(settingsFile, value); !problem.empty()) {
        result.failed = true;
        result.message = std::move(problem);
        return result;
    }
    result.written = true;
    result.checked = !checked;
    if (checked) {
        result.message = app::LoadResString(text::NoDefaultDatabase);
    } else {
        // The text is a message template: "%!" stands for a plain "!", "%1" takes the path.
        std::string format = app::LoadResString(text::DefaultDatabaseSet);
        // Only the first "%!" is shortened. For example "Set to %1%!" becomes "Set to %1!" before
        // FillIn puts the path in.
        if (auto at = format.find("%!"); at != std::string::npos)
            format.erase(at, 1);
        std::string message = app::FillIn(format, {value});
        result.message = std::move(message);
    }
    return result;
}

} // namespace corvane::settings
