/*
 * Connects the editor's print commands to the dialogs and the preview. print() collects the
 * table's shown columns in their shown order, lets the user pick among them and opens a single
 * preview; pageSetting() edits the settings held here and lays an open preview out again. Settings
 * and printer are members, so a preview opened later starts from the same values.
 */
#include "print/GridPrintCommands.h"

#include "print/CPrintDBGridPVw.h"
#include "print/d_DBPrintSelectForm.h"
#include "print/d_PrinterSetup.h"

#include <QHeaderView>
#include <QPrinter>
#include <QTableView>

namespace corvane::ui {

GridPrintCommands::GridPrintCommands(QWidget* editor, QTableView* table, db::RecordView& view)
    : QObject(editor), m_editor(editor), m_table(table), m_view(view),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // A model reset (new query, sort, filter) changes the rows an open preview shows.
    connect(m_table->model(), &QAbstractItemModel::modelReset, this, [this] {
        // m_preview is a QPointer, so it reads null once the preview has deleted itself.
        if (m_preview)
            m_preview->layOut(m_settings);
    });
}

GridPrintCommands::~GridPrintCommands() {
    delete m_preview; // it draws from the editor's view and printer
}

CPrintDBGridPVw* GridPrintCommands::preview() const {
    return m_preview;
}

void GridPrintCommands::pageSetting() {
    // The dialog opens over the preview when one is open, otherwise over the editor.
    d_PrinterSetup dialog(m_settings, *m_printer, m_preview ? static_cast<QWidget*>(m_preview) : m_editor);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_settings = dialog.settings();
    if (m_preview)
        m_preview->layOut(m_settings);
}

void GridPrintCommands::print() {
    if (m_preview) {
        // A second "Print..." only brings the open preview to the front, without asking for
        // columns again.
        m_preview->showNormal();
        m_preview->raise();
        m_preview->activateWindow();
        return;
    }
    const QHeaderView* header = m_table->horizontalHeader();
    const QAbstractItemModel* model = m_table->model();
    std::vector<int> shown; // columns in the order the list shows them
    QStringList headers;
    // Walking visual positions and mapping them to logical columns makes the printout follow the
    // user's column order; hidden columns are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        shown.push_back(column);
        headers << model->headerData(column, Qt::Horizontal).toString();
    }
    d_DBPrintSelectForm choice(headers, m_editor);
    if (choice.exec() != QDialog::Accepted)
        return;
    std::vector<db::TColumnEh> columns;
    // ticked() gives positions into headers, and shown was filled in the same loop, so both index
    // the same column.
    for (int position : choice.ticked()) {
        const int column = shown[static_cast<std::size_t>(position)];
        // The alignment flags are tested bit by bit, so a value that also holds vertical flags
        // still counts.
        const int align = model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        columns.push_back(
            {headers[position].toStdString(),
             db::ColumnAlignmentOf((align & Qt::AlignHCenter) != 0, (align & Qt::AlignRight) != 0),
             m_table->columnWidth(column), column});
    }
    m_preview = new CPrintDBGridPVw(m_view, *m_printer, std::move(columns), m_table->font(), m_editor);
    connect(m_preview, &CPrintDBGridPVw::printerSetupRequested, this, &GridPrintCommands::pageSetting);
    m_preview->show();
    m_preview->layOut(m_settings);
}

} // namespace corvane::ui
