#pragma once
// Texts of the string table and the core's UTF-8 strings as the window shows them.

#include <QString>

#include <filesystem>
#include <string>

namespace corvane::ui {

/// The string table's text `id` (empty when the table has none).
[[nodiscard]] QString UiText(int id);

/// A core text (UTF-8) as a QString, and back.
[[nodiscard]] inline QString ToQ(const std::string& text) {
    return QString::fromStdString(text);
}
[[nodiscard]] inline std::string FromQ(const QString& text) {
    return text.toStdString();
}

/// A path as the window shows it, and a chosen file name as a path (UTF-8 on this platform).
[[nodiscard]] QString PathToQ(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path PathFromQ(const QString& path);

} // namespace corvane::ui
