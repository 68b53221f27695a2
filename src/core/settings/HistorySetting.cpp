/*
 * Updates the in-memory frame text first. It writes the HISTORY key only when the text really
 * changed, and never saves over a settings file that was read only in part.
 */
#include "settings/HistorySetting.h"

#include "settings/CIniFile.h"

namespace corvane::settings {

std::string StoreAutoBoxText(const std::string& text, Settings& settings,
                             const std::filesystem::path& settingsFile) {
    const bool changed = text != settings.autoBoxText;
    settings.autoBoxText = text;
    // For unchanged text there is no file access, even when the file does not hold that text.
    if (!changed)
        return {};
    CIniFile ini(settingsFile);
    ini.SetDiagnosticOutput(nullptr);
    (void)ini.Load();
    if (ini.StoppedEarly())
        return "The settings file " + settingsFile.string() +
               " could not be read whole; it was left as it is.";
    if (!ini.SetText("HISTORY", "AutoBoxText", text))
        return "A line break cannot be stored in the settings file.";
    if (!ini.Save())
        return "The settings file " + settingsFile.string() +
               " could not be written: " + ini.LastError().message();
    return {};
}

} // namespace corvane::settings
