/*
 * Runs once after the main window's first show: PlanFirstShow decides, from the arguments and the
 * loaded settings, whether to open a project or to start a new mail with the optional set-up and
 * the start screen.
 */
#include "main/StartupSequence.h"

#include "common/MessageBox.h"
#include "common/UiText.h"
#include "main/CCorvaneDlg.h"
#include "main/d_StartForm.h"
#include "settings/FirstShow.h"

#include <QAction>

bool StartupSequence::firstShow(CCorvaneDlg& window, const QStringList& arguments,
                                const std::filesystem::path& settingsFile, const InitialSetup& initialSetup) {
    // Converts the arguments to std::string for the settings layer.
    std::vector<std::string> plainArguments;
    for (const QString& argument : arguments)
        plainArguments.push_back(corvane::ui::FromQ(argument));
    const corvane::settings::FirstShowPlan plan =
        corvane::settings::PlanFirstShow(plainArguments, corvane::settings::LoadSettings(settingsFile));
    if (!plan.projectFile.empty()) {
        (void)window.openProjectFile(corvane::ui::PathToQ(plan.projectFile));
        return true;
    }
    // initialSetup defaults to an empty function, so it is checked before it is called.
    if (plan.initialSetup && initialSetup)
        initialSetup(window);
    window.newMail();
    if (!plan.startScreen)
        return true;

    d_StartForm startScreen(settingsFile, &window);
    const int result = startScreen.exec();
    // "Exit" is checked before displayNextTime is written, so leaving this way stores nothing.
    if (startScreen.exitChosen())
        return false;
    // The window writes its settings back when it closes: it must not put the old choice back.
    window.settings().startShortcut = startScreen.displayNextTime();
    // A rejected screen or an empty choice triggers nothing.
    if (result != QDialog::Accepted || startScreen.chosenAction().isEmpty())
        return true;
    // findChild searches the window's children recursively for an action with exactly that
    // objectName, for example "actionOpen".
    if (auto* action = window.findChild<QAction*>(startScreen.chosenAction()))
        action->trigger();
    else
        corvane::ui::MessageBox::notYetAvailable(&window, startScreen.chosenAction());
    return true;
}
