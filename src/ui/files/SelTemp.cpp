/*
 * Shows the templates of one folder and keeps the list widget in step with a
 * mail::TemplateSelection, which holds the names, the selected line and whether it may be deleted.
 * Selection changes in the widget are passed to the TemplateSelection through selectionChanged.
 * After a deletion, showSelection copies the TemplateSelection's selection back into the widget
 * with signals blocked, so the copy is not fed back. chosenName reports a name only for an
 * accepted dialog.
 */
#include "files/SelTemp.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

SelTemp::SelTemp(const std::filesystem::path& folder, QWidget* parent)
    : QDialog(parent), m_selection(folder), m_list(new QListWidget(this)) {
    setObjectName("SelTemp");
    setWindowTitle("Select Template");
    m_list->setObjectName("templateList");
    m_list->setAccessibleName("Templates");
    for (const std::string& name : m_selection.names())
        m_list->addItem(ToQ(name));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    // ActionRole keeps Delete from closing the box, and without auto-default Enter goes to OK.
    m_delete = buttons->addButton("&Delete", QDialogButtonBox::ActionRole);
    m_delete->setObjectName("deleteButton");
    m_delete->setAccessibleName("Delete");
    m_delete->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &SelTemp::selectionChanged);
    // A double-click accepts at once; chosenName then reports what the TemplateSelection holds as
    // chosen.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &SelTemp::deleteTemplate);
    showSelection();
}

std::optional<std::string> SelTemp::chosenName() const {
    return result() == QDialog::Accepted ? m_selection.chosen() : std::nullopt;
}

void SelTemp::selectionChanged() {
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    // No selected item passes nullopt; otherwise the row of the first item, which is the only one
    // in a list with the default single selection.
    m_selection.select(
        items.isEmpty() ? std::nullopt
                        : std::optional<std::size_t>(static_cast<std::size_t>(m_list->row(items.front()))));
    m_delete->setEnabled(m_selection.canDelete());
}

void SelTemp::deleteTemplate() {
    if (!m_selection.canDelete() ||
        !MessageBox::askYesNo(this, app::text::DeleteTemplateCaption, app::text::DeleteTemplateQuestion))
        return;
    // The line is read before deleteSelected, which may change what selected() returns.
    const std::size_t line = *m_selection.selected();
    if (!m_selection.deleteSelected())
        return;
    // Blocks itemSelectionChanged while the row is removed, so selectionChanged cannot overwrite
    // the selection deleteSelected left.
    const QSignalBlocker blocker(m_list);
    // takeItem only detaches the item, so it is deleted here.
    delete m_list->takeItem(static_cast<int>(line));
    showSelection();
}

/// Shows the selection of the list's rules in the list widget and the Delete button.
void SelTemp::showSelection() {
    const QSignalBlocker blocker(m_list);
    // Cleared first, so with no selected line no row stays highlighted.
    m_list->clearSelection();
    if (const std::optional<std::size_t> line = m_selection.selected())
        m_list->setCurrentRow(static_cast<int>(*line), QItemSelectionModel::ClearAndSelect);
    m_delete->setEnabled(m_selection.canDelete());
}

} // namespace corvane::ui
