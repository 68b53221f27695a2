/*
 * Shows the records whose value in one field repeats and deletes the chosen one on request. The
 * constructor builds a single-row-selection table over a DuplicateListModel and fills it through
 * list(), which asks db::FindDuplicates for the records. deleteChosen removes one record by the id
 * the model holds for the selected row, marks the data modified, counts the deletion and lists
 * again. FindDuplicates first maps the editor column to a field, then runs the dialog modally and
 * returns its count of deletions.
 */
#include "database/d_FindDuplicates.h"

#include "app/TextId.h"
#include "database/DatabaseMessages.h"
#include "database/DuplicateListModel.h"
#include "db/DbError.h"
#include "db/Duplicates.h"
#include "db/TDbData.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int InitialWidth = 760;
constexpr int InitialHeight = 420;
constexpr int IdColumnWidth = 60;
} // namespace

d_FindDuplicates::d_FindDuplicates(db::TDbData& data, int field, QWidget* parent)
    : QDialog(parent), m_data(data), m_field(field), m_model(new DuplicateListModel(data.Captions(), this)) {
    setObjectName("d_FindDuplicates");
    setWindowTitle(tr("Find Duplicate Data"));
    m_table = new QTableView(this);
    m_table->setObjectName("recordsList");
    m_table->setAccessibleName(tr("Duplicate records"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // This runs after setModel, so the header already has the model's sections and the first one
    // can be narrowed.
    m_table->horizontalHeader()->resizeSection(0, IdColumnWidth);
    auto* remove = new QPushButton(tr("&Delete"), this);
    remove->setObjectName("deleteButton");
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(InitialWidth, InitialHeight);
    connect(remove, &QPushButton::clicked, this, &d_FindDuplicates::deleteChosen);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    list();
}

void d_FindDuplicates::list() {
    try {
        m_model->setRecords(db::FindDuplicates(m_data, m_field).records);
    } catch (const db::DbError& error) {
        // A failed search empties the list instead of keeping the earlier rows, then reports the
        // error in this window.
        m_model->setRecords({});
        ShowDatabaseError(this, error);
    }
}

void d_FindDuplicates::deleteChosen() {
    const QModelIndexList chosen = m_table->selectionModel()->selectedRows();
    // With single selection of whole rows, at most one row is selected; none selected means there
    // is nothing to delete.
    if (chosen.isEmpty())
        return;
    // The deletion goes by the record's id, which the model holds for each row, not by the row
    // number.
    const int id = m_model->idAt(chosen.first().row());
    try {
        db::DeleteListedDuplicate(m_data, id);
        m_data.SetModified();
        ++m_deleted;
    } catch (const db::DbError& error) {
        ShowDatabaseError(this, error);
    }
    // Lists anew even after a failed deletion, so the rows shown follow the table's state after
    // the attempt.
    list();
}

int FindDuplicates(QWidget* parent, db::TDbData& data, int column) {
    const std::optional<int> field =
        FieldOfColumnOrRefuse(parent, column, app::text::DeleteDuplicatesCaption);
    // A column holding no field was already refused by FieldOfColumnOrRefuse; no dialog opens and
    // no record is deleted.
    if (!field)
        return 0;
    d_FindDuplicates dialog(data, *field, parent);
    dialog.exec();
    return dialog.deleted();
}

} // namespace corvane::ui
