#pragma once
// The settings table: which member of Settings each key of the file fills, and who writes it.

#include "settings/Settings.h"

#include <span>
#include <variant>

namespace corvane::settings {

/// One row of the table. The default of a key is the member's value in a default-constructed Settings.
struct SettingsField {
    KeyInfo info;
    std::variant<std::string Settings::*, int Settings::*, bool Settings::*> member;
    bool loaded; ///< read by LoadSettings
    bool saved;  ///< written by SaveSettings
};

/// Every row, in the order in which SaveSettings writes them (the order new keys get in a new file).
[[nodiscard]] std::span<const SettingsField> settingsFields();

} // namespace corvane::settings
