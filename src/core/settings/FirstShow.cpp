/*
 * Turns the command-line arguments and the loaded settings into a FirstShowPlan. It writes the
 * start screen's choice back by loading the settings file, setting the key and saving it.
 */
#include "settings/FirstShow.h"

#include "settings/CIniFile.h"

namespace corvane::settings {

FirstShowPlan PlanFirstShow(const std::vector<std::string>& arguments, const Settings& settings) {
    FirstShowPlan plan;
    for (const std::string& argument : arguments) {
        // Empty arguments and those starting with "-" are skipped. The first other one wins and
        // ends the plan, so no new mail, set-up or start screen follows.
        if (!argument.empty() && argument.front() != '-') {
            plan.projectFile = argument;
            return plan;
        }
    }
    plan.newMail = true;
    // A server that takes mail without a login is set up as well as one with a login.
    plan.initialSetup = settings.from.empty() || settings.smtpServer.empty();
    plan.startScreen = settings.startShortcut;
    return plan;
}

std::error_code StoreStartShortcut(const std::filesystem::path& settingsFile, bool show) {
    CIniFile ini(settingsFile);
    ini.SetDiagnosticOutput(nullptr);
    (void)ini.Load();
    if (ini.StoppedEarly())
        return std::make_error_code(std::errc::io_error);
    ini.SetBool("SETUP", "StartShortcut", show);
    if (!ini.Save())
        return ini.LastError() ? ini.LastError() : std::make_error_code(std::errc::io_error);
    return {};
}

} // namespace corvane::settings
