#pragma once
// Keys of the settings file that a dialog writes at once, outside the settings the program writes back
// when it closes: the frame text of "Auto Frame" (HISTORY/"AutoBoxText").

#include "settings/Settings.h"

#include <filesystem>
#include <string>

namespace corvane::settings {

/// Keeps `text` as the frame text: in `settings` and in the settings file `settingsFile` (the rest of
/// the file as it was). Returns why the file could not take it; empty when it did. `settings` takes the
/// text either way, for the rest of the run.
[[nodiscard]] std::string StoreAutoBoxText(const std::string& text, Settings& settings,
                                           const std::filesystem::path& settingsFile);

} // namespace corvane::settings
