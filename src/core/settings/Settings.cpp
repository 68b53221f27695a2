#include "settings/Settings.h"

#include "app/PasswordEncoding.h"
#include "settings/CIniFile.h"
#include "settings/SettingsTable.h"

#include <type_traits>

namespace corvane::settings {

namespace {

// A member's value as the file holds it.
std::string storedText(const SettingsField& field, const Settings& settings) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = settings.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>)
                return field.info.kind == ValueKind::EncodedPassword ? app::EncodePassword(value) : value;
            else if constexpr (std::is_same_v<T, bool>)
                return value ? "1" : "0";
            else
                return std::to_string(value);
        },
        field.member);
}

} // namespace

Settings LoadSettings(const std::filesystem::path& path) {
    CIniFile ini(path);
    (void)ini.Load(); // a missing or unreadable file simply gives the defaults
    Settings settings;
    for (const SettingsField& field : settingsFields()) {
        if (!field.loaded)
            continue;
        // Plain names rather than a structured binding: clang 14 cannot capture bindings in a lambda.
        const std::string_view section = field.info.section;
        const std::string_view key = field.info.key;
        const ValueKind kind = field.info.kind;
        std::visit(
            [&](auto member) {
                auto& value = settings.*member;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    std::string text = ini.GetText(section, key, value);
                    if (kind == ValueKind::EncodedPassword)
                        text = app::DecodePassword(text);
                    // An empty date format keeps the built-in one. "DatabaseFind"/"DatabaseReplace" are
                    // UTF-8 in the file like every other text here, so they need no conversion.
                    if (!(key == "DateFormat" && text.empty()))
                        value = std::move(text);
                } else if constexpr (std::is_same_v<T, bool>) {
                    value = ini.GetBool(section, key, value);
                } else {
                    value = ini.GetInt(section, key, value);
                }
            },
            field.member);
    }
    return settings;
}

std::error_code SaveSettings(const std::filesystem::path& path, const Settings& settings) {
    CIniFile ini(path);
    (void)ini.Load();
    bool allStored = true;
    for (const SettingsField& field : settingsFields())
        if (field.saved && !ini.SetText(field.info.section, field.info.key, storedText(field, settings)))
            allStored = false; // a line break in the text: the key keeps its stored value
    if (!ini.Save())
        return ini.LastError();
    return allStored ? std::error_code{} : std::make_error_code(std::errc::invalid_argument);
}

const KeyInfo* FindKeyInfo(std::string_view section, std::string_view key) {
    for (const SettingsField& field : settingsFields())
        if (NamesEqual(field.info.section, section) && NamesEqual(field.info.key, key))
            return &field.info;
    return nullptr;
}

std::optional<std::string> DefaultValue(std::string_view section, std::string_view key) {
    static const Settings defaults;
    for (const SettingsField& field : settingsFields())
        if (NamesEqual(field.info.section, section) && NamesEqual(field.info.key, key))
            return storedText(field, defaults);
    return std::nullopt;
}

} // namespace corvane::settings
