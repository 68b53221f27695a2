#pragma once
// The first show of the main window: the project named on the command line, or a new mail with the
// initial set-up and the start screen.

#include <QStringList>

#include <filesystem>
#include <functional>

class CCorvaneDlg;

/// Runs the steps that follow the main window's first show, in their order.
class StartupSequence {
public:
    /// Offers the initial set-up for the standard server (CCorvaneDlg::initialSetup in the program).
    using InitialSetup = std::function<void(CCorvaneDlg&)>;

    /// With a project file among `arguments` (the command line without the program name) opens it and
    /// nothing else. Otherwise runs `initialSetup` when the standard server in `settingsFile` lacks what
    /// sending needs, starts a new mail, and shows the start screen when "StartShortcut" is on; its choice
    /// triggers the window's action of that objectName. Returns false when "Exit" was chosen there: the
    /// program then ends without the window's close-time saving.
    [[nodiscard]] static bool firstShow(CCorvaneDlg& window, const QStringList& arguments,
                                        const std::filesystem::path& settingsFile,
                                        const InitialSetup& initialSetup = {});
};
