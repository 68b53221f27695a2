#pragma once
// The database editor's "Page Setting..." and "Print...": its page settings, printer and print preview.

#include "db/GridPrintSettings.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QPrinter;
class QTableView;
class QWidget;

namespace corvane::db {
class RecordView;
}

namespace corvane::ui {

class CPrintDBGridPVw;

/// Holds the page settings and the printer of one editor window (`editor`, which owns this object) for
/// as long as it is open; prints the records `table` shows from `view`, both of which outlive it.
class GridPrintCommands : public QObject {
    Q_OBJECT
public:
    GridPrintCommands(QWidget* editor, QTableView* table, db::RecordView& view);
    ~GridPrintCommands() override;

    /// "Page Setting...": the "Printer setup" dialog; OK keeps its values and lays an open preview out again.
    void pageSetting();
    /// "Print...": raises an open preview; otherwise the column choice, then the preview.
    void print();

    [[nodiscard]] const db::GridPrintSettings& settings() const { return m_settings; }
    [[nodiscard]] QPrinter& printer() { return *m_printer; }
    /// The open preview, nullptr when none is.
    [[nodiscard]] CPrintDBGridPVw* preview() const;

private:
    QWidget* m_editor;
    QTableView* m_table;
    db::RecordView& m_view;
    db::GridPrintSettings m_settings;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<CPrintDBGridPVw> m_preview;
};

} // namespace corvane::ui
