#pragma once
// The database editor's records list as a view: whole rows are selected and dragged.

#include <QTableView>

#include <utility>
#include <vector>

namespace corvane::ui {

class RecordTableModel;

/// A table over a RecordTableModel. Its selection is kept as row ranges, so that "Select All Rows of the
/// List" on a million rows and a drag of them cost no more than a few rows.
class RecordTable : public QTableView {
    Q_OBJECT
public:
    explicit RecordTable(QWidget* parent = nullptr);

    /// The selected rows as ascending, non-overlapping ranges [first, last].
    [[nodiscard]] std::vector<std::pair<int, int>> selectedRowRanges() const;
    /// The number of selected rows.
    [[nodiscard]] int selectedRowCount() const;

protected:
    /// Drags the ids of the selected rows (without listing every selected cell).
    void startDrag(Qt::DropActions supportedActions) override;
    /// The menu key and Shift+F10 ask for the context menu at the current cell.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace corvane::ui
