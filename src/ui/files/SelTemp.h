#pragma once
// The "Select Template" dialog: the user's templates, with OK, Cancel and Delete.

#include "mail/TemplateSelection.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

class QListWidget;
class QPushButton;

namespace corvane::ui {

/// Lists the templates of one folder; "Delete" removes the selected template's file after asking, "OK"
/// with a selected line chooses it. The list's rules live in mail::TemplateSelection.
class SelTemp : public QDialog {
    Q_OBJECT
public:
    SelTemp(const std::filesystem::path& folder, QWidget* parent = nullptr);

    /// The chosen template's name once the dialog was accepted; nullopt otherwise.
    [[nodiscard]] std::optional<std::string> chosenName() const;

private:
    void selectionChanged();
    void deleteTemplate();
    void showSelection();

    mail::TemplateSelection m_selection;
    QListWidget* m_list;
    QPushButton* m_delete;
};

} // namespace corvane::ui
