#include "common/SavedPlacement.h"

#include "app/WindowPlacement.h"
#include "settings/CIniFile.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace corvane::ui {

namespace {

constexpr const char* Section = "WINDOW";
/// The show state stored with a placement: normal or maximised.
constexpr int ShowNormal = 1;
constexpr int ShowMaximized = 3;

} // namespace

void RestorePlacement(QWidget* window, const std::filesystem::path& settingsFile, const char* name) {
    settings::CIniFile ini(settingsFile);
    ini.Load();
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect();
    const app::WindowPlacement placement =
        app::RestoreWindowPosition(ini.GetText(Section, name, ""), name, screen.width(), screen.height());
    window->resize(placement.width, placement.height);
    window->move(placement.left, placement.top);
}

std::string PlacementValue(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    return app::FormatWindowPosition(frame.x(), frame.y(), frame.width(), frame.height(),
                                     window->isMaximized() ? ShowMaximized : ShowNormal);
}

bool SavePlacement(const QWidget* window, const std::filesystem::path& settingsFile, const char* name) {
    settings::CIniFile ini(settingsFile);
    ini.Load();
    return !ini.StoppedEarly() && ini.SetText(Section, name, PlacementValue(window)) && ini.Save();
}

} // namespace corvane::ui
