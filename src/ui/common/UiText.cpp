/*
 * Converts between string-table texts, filesystem paths and QString, each through a UTF-8
 * std::string, so paths pass as their narrow string form.
 */
#include "common/UiText.h"

#include "app/StringTable.h"

namespace corvane::ui {

QString UiText(int id) {
    return QString::fromStdString(app::LoadResString(id));
}

QString PathToQ(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::filesystem::path PathFromQ(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

} // namespace corvane::ui
