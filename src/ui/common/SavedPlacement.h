#pragma once
// A window's position and size as the settings file keeps them (section "WINDOW").

#include <filesystem>
#include <string>

class QWidget;

namespace corvane::ui {

/// Moves and sizes `window` as the settings file `settingsFile` keeps it under WINDOW/`name`, by the
/// rules of RestoreWindowPosition on the primary screen (a centred default when nothing usable is kept).
void RestorePlacement(QWidget* window, const std::filesystem::path& settingsFile, const char* name);

/// The stored form of `window`'s placement now, with its show state (normal or maximised).
[[nodiscard]] std::string PlacementValue(const QWidget* window);

/// Keeps `window`'s placement under WINDOW/`name` in the settings file; false when it cannot be written.
bool SavePlacement(const QWidget* window, const std::filesystem::path& settingsFile, const char* name);

} // namespace corvane::ui
