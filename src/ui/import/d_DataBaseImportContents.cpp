/*
 * Shows the prepared import's first rows in a read-only table with one column per record field,
 * and lets the user swap neighbouring columns before pressing OK. The constructor fills every
 * column through showColumn. move swaps two fields inside the held m_preview with
 * db::SwapImportFields and then redraws only those two columns. The table therefore always mirrors
 * m_preview, which the caller reads through arranged() after OK.
 */
#include "import/d_DataBaseImportContents.h"

#include "common/DialogButtons.h"
#include "common/UiText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::ui {

d_DataBaseImportContents::d_DataBaseImportContents(db::PreparedImport preview, bool openAfterImport,
                                                   QWidget* parent)
    : QDialog(parent), m_preview(std::move(preview)) {
    setObjectName("d_DataBaseImportContents");
    setWindowTitle(tr("DataBase Contents"));
    // The row count follows the preview and the column count is fixed at db::FieldCount. An empty
    // preview gives a table with headers and no rows.
    m_table = new QTableWidget(static_cast<int>(m_preview.rows.size()), db::FieldCount, this);
    m_table->setObjectName("importPreview");
    m_table->setAccessibleName(tr("DataBase Contents"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With whole-column, single selection, the current column is the one that move shifts left or
    // right.
    m_table->setSelectionBehavior(QAbstractItemView::SelectColumns);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int field = 1; field <= db::FieldCount; ++field)
        showColumn(field);
    auto* right = new QPushButton(tr("Move To &Right"), this);
    right->setObjectName("moveRightButton");
    auto* left = new QPushButton(tr("Move To &Left"), this);
    left->setObjectName("moveLeftButton");
    connect(right, &QPushButton::clicked, this, [this] { move(+1); });
    connect(left, &QPushButton::clicked, this, [this] { move(-1); });
    m_openAfter = new QCheckBox(tr("&Open database after importing"), this);
    m_openAfter->setObjectName("openAfterImport");
    m_openAfter->setChecked(openAfterImport);
    auto* row = new QHBoxLayout;
    row->addWidget(left);
    row->addWidget(right);
    row->addStretch();
    row->addWidget(m_openAfter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(row);
    layout->addWidget(OkCancelButtons(this));
    resize(760, 480);
}

bool d_DataBaseImportContents::openAfterImport() const {
    return m_openAfter->isChecked();
}

void d_DataBaseImportContents::showColumn(int field) {
    // Fields are 1-based and table columns 0-based, so field 1 is column 0; the header text is
    // indexed by the column.
    const int column = field - 1;
    m_table->setHorizontalHeaderItem(
        column, new QTableWidgetItem(ToQ(m_preview.header[static_cast<size_t>(column)])));
    for (std::size_t r = 0; r < m_preview.rows.size(); ++r)
        m_table->setItem(static_cast<int>(r), column, new QTableWidgetItem(ToQ(m_preview.cell(r, field))));
}

void d_DataBaseImportContents::move(int step) {
    // currentColumn is -1 when no cell is current, which gives current 0, and the check below
    // rejects that. Example: with column 3 current (field 4), a step of +1 gives other 5.
    const int current = m_table->currentColumn() + 1;
    const int other = current + step;
    // A move past either end does nothing: field 1 cannot move left and the last field cannot move
    // right.
    if (current < 1 || other < 1 || other > db::FieldCount)
        return;
    db::SwapImportFields(m_preview, current, other);
    showColumn(current);
    showColumn(other);
    // The selection follows the moved column, so repeated presses keep moving the same data. A
    // current row of -1 is clamped to 0.
    m_table->setCurrentCell(std::max(m_table->currentRow(), 0), other - 1);
    m_table->selectColumn(other - 1);
}

} // namespace corvane::ui
