#pragma once
// The "Select Template" list: the templates of the user's template folder, the selected line, and what
// "Delete" and "OK" do with them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::mail {

/// The list of the "Select Template" dialog over one template folder. The selection is a line number or
/// none; "Delete" is possible exactly while a line is selected.
class TemplateSelection {
public:
    /// Lists the templates of `folder` (see ListTemplates), with no line selected.
    explicit TemplateSelection(const std::filesystem::path& folder);

    /// The template names in the order of the list.
    [[nodiscard]] const std::vector<std::string>& names() const { return m_names; }
    /// The selected line, or nullopt.
    [[nodiscard]] std::optional<std::size_t> selected() const { return m_selected; }
    /// True while "Delete" is enabled: a line is selected.
    [[nodiscard]] bool canDelete() const { return m_selected.has_value(); }

    /// Selects `line`; nullopt or a line past the end selects nothing.
    void select(std::optional<std::size_t> line);

    /// "Delete" after the user said yes: removes the selected template's file. When that fails (or nothing
    /// is selected) the list stays as it is and false is returned. Otherwise the line goes and the line now
    /// at the same position is selected, or nothing when the removed line was the last.
    bool deleteSelected();

    /// "OK": the selected name, or nullopt (no selection acts as "Cancel").
    [[nodiscard]] std::optional<std::string> chosen() const;

private:
    std::vector<std::filesystem::path> m_files; ///< the file of each line
    std::vector<std::string> m_names;
    std::optional<std::size_t> m_selected;
};

} // namespace corvane::mail
