/*
 * One dialog serves two uses, chosen by Mode, and both list the cells of the file's first row. In
 * Import each cell gets a check box, with Select All and Select None buttons and a check box for
 * "first row is header". In Compare a single cell is chosen, and OK stays disabled until one is.
 * After exec the caller reads ticked and firstRowIsHeader, or chosenColumn. accept decides whether
 * the choice may close the dialog, using db::CheckColumnChoice for the import ticks.
 */
#include "import/d_DatabaseImport.h"

#include "app/TextId.h"
#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "db/ImportMapping.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

d_DatabaseImport::d_DatabaseImport(Mode mode, const std::vector<std::string>& firstRow, QWidget* parent)
    : QDialog(parent), m_mode(mode) {
    const bool import = mode == Mode::Import;
    setObjectName(import ? "d_DatabaseImport" : "d_DatabaseCompare");
    setWindowTitle(import ? tr("Select Data to Import") : tr("Select field to compare"));
    auto* status =
        new QLabel(UiText(import ? app::text::SelectImportFields : app::text::SelectCompareField), this);
    status->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName("columnList");
    // Screen readers announce the list with the same text as the label above it.
    m_list->setAccessibleName(status->text());
    status->setBuddy(m_list);
    for (const std::string& cell : firstRow) {
        auto* item = new QListWidgetItem(ToQ(cell), m_list);
        if (import) {
            // Only Import items get a check box; in Compare an item is chosen by making it the
            // current row.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(m_list, 1);
    QDialogButtonBox* buttons = OkCancelButtons(this);
    if (import) {
        auto* all = new QPushButton(tr("Select &All"), this);
        all->setObjectName("selectAllButton");
        auto* none = new QPushButton(tr("Select &None"), this);
        none->setObjectName("selectNoneButton");
        // The lambda captures this, not the list, so it reaches m_list when a button is clicked.
        // It is copied into both button lambdas.
        auto setAll = [this](Qt::CheckState state) {
            for (int i = 0; i < m_list->count(); ++i)
                m_list->item(i)->setCheckState(state);
        };
        connect(all, &QPushButton::clicked, this, [setAll] { setAll(Qt::Checked); });
        connect(none, &QPushButton::clicked, this, [setAll] { setAll(Qt::Unchecked); });
        auto* row = new QHBoxLayout;
        row->addWidget(all);
        row->addWidget(none);
        row->addStretch();
        layout->addLayout(row);
        // m_header is created only in Import mode; in Compare it stays null, and firstRowIsHeader
        // relies on that.
        m_header = new QCheckBox(tr("&Use the data from the first record as the data field names."), this);
        m_header->setObjectName("firstRowIsHeader");
        layout->addWidget(m_header);
    } else {
        // OK needs a chosen column.
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        ok->setEnabled(false);
        // currentRowChanged passes -1 when the list has no current item, which disables OK again.
        connect(m_list, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
        // Activating an item goes through the overridden accept, so the same chosen-column check
        // applies as for OK.
        connect(m_list, &QListWidget::itemActivated, this, &d_DatabaseImport::accept);
    }
    layout->addWidget(buttons);
    resize(420, 380);
}

std::vector<bool> d_DatabaseImport::ticked() const {
    std::vector<bool> ticks;
    // There is one entry per list item, in list order, so index i matches column i of the file.
    for (int i = 0; i < m_list->count(); ++i)
        ticks.push_back(m_list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

bool d_DatabaseImport::firstRowIsHeader() const {
    // This is always false in Compare, where the check box is never created.
    return m_header && m_header->isChecked();
}

int d_DatabaseImport::chosenColumn() const {
    return m_list->currentRow();
}

void d_DatabaseImport::accept() {
    if (m_mode == Mode::Compare) {
        // In Compare, an accept with no chosen column leaves the dialog open.
        if (chosenColumn() >= 0)
            QDialog::accept();
        return;
    }
    // Each refusal shows its message and returns without QDialog::accept, so the user can change
    // the ticks and try again.
    switch (db::CheckColumnChoice(ticked())) {
    case db::ColumnChoice::TooMany:
        MessageBox::inform(this, app::text::SelectDataCaption, app::text::TooManyImportFields);
        return;
    case db::ColumnChoice::None:
        MessageBox::inform(this, app::text::SelectDataCaption, app::text::NothingToImportSelected);
        return;
    case db::ColumnChoice::Ok:
        QDialog::accept();
    }
}

} // namespace corvane::ui
