#pragma once
// A window's position and size as the settings file keeps them (section "WINDOW").

#include "app/WindowPlacement.h"

#include <QRect>

#include <filesystem>
#include <string>

class QWidget;

namespace corvane::ui {

/// `rect` as the core's placement rules take it.
[[nodiscard]] inline app::WindowPlacement ToPlacement(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

/// Moves and sizes `window`'s frame as the settings file `settingsFile` keeps it under WINDOW/`name`, by
/// the rules of RestoreWindowPosition on the primary screen (a centred default when nothing usable is
/// kept), then fitted into the available area of the screens (FitIntoScreens). A window not shown yet is
/// placed again when it is shown, once the window system has told the size of its border.
void RestorePlacement(QWidget* window, const std::filesystem::path& settingsFile, const char* name);

/// The stored form of `window`'s placement now, with its show state (normal or maximised).
[[nodiscard]] std::string PlacementValue(const QWidget* window);

/// Keeps `window`'s placement under WINDOW/`name` in the settings file; false when it cannot be written.
bool SavePlacement(const QWidget* window, const std::filesystem::path& settingsFile, const char* name);

} // namespace corvane::ui
