/*
 * Keeps a folder's template files, their shown names and the selected line in step. Both vectors
 * are indexed by line and always change together.
 */
#include "mail/TemplateSelection.h"

#include "mail/TemplateFile.h"

namespace corvane::mail {

namespace fs = std::filesystem;

TemplateSelection::TemplateSelection(const fs::path& folder) : m_files(ListTemplateFiles(folder)) {
    for (const fs::path& file : m_files) {
        const std::string name = file.filename().string();
        // Drops the file name's last four characters: a 9-character name keeps its first 5.
        m_names.push_back(name.substr(0, name.size() - 4));
    }
}

void TemplateSelection::select(std::optional<std::size_t> line) {
    m_selected = line && *line < m_names.size() ? line : std::nullopt;
}

bool TemplateSelection::deleteSelected() {
    if (!m_selected)
        return false;
    const auto line = static_cast<std::ptrdiff_t>(*m_selected);
    std::error_code ec;
    if (!fs::remove(m_files[*m_selected], ec) || ec)
        return false;
    m_files.erase(m_files.begin() + line);
    m_names.erase(m_names.begin() + line);
    // Selecting the same index again picks the line that moved up. It picks nothing when the last
    // line was removed, because select checks the bound.
    select(m_selected);
    return true;
}

std::optional<std::string> TemplateSelection::chosen() const {
    if (!m_selected)
        return std::nullopt;
    return m_names[*m_selected];
}

} // namespace corvane::mail
