/*
 * A read-only table of records that selects whole rows and merges its selection into row ranges.
 * It drags the selected records' ids as mime data and opens the custom context menu from the
 * keyboard. Both the selected row count and the drag are built on selectedRowRanges.
 */
#include "database/RecordTable.h"

#include "common/ScrollAreaNames.h"
#include "database/RecordTableModel.h"

#include <QDrag>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>

#include <algorithm>

namespace corvane::ui {

namespace {

constexpr int StatusColumnWidth = 50;
constexpr int FieldColumnWidth = 80;
constexpr int DragIconSize = 32;

} // namespace

RecordTable::RecordTable(QWidget* parent) : QTableView(parent) {
    setObjectName("recordList");
    setAccessibleName(tr("Records"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setShowGrid(true);
    setSortingEnabled(false); // the header's clicks sort through the menu's rule (see d_EditDialog)
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at one and a half lines high, so the user cannot resize them.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + fontMetrics().height() / 2);
    horizontalHeader()->setDefaultSectionSize(FieldColumnWidth);
    horizontalHeader()->setHighlightSections(false);
    // The minimum is half the status width, 25 pixels, so columns can be narrowed well below the
    // default.
    horizontalHeader()->setMinimumSectionSize(StatusColumnWidth / 2);
    NameScrollAreaParts(this, accessibleName());
}

std::vector<std::pair<int, int>> RecordTable::selectedRowRanges() const {
    std::vector<std::pair<int, int>> ranges;
    if (!selectionModel())
        return ranges;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    // Sorting by top row lets one pass merge overlapping or touching ranges. For example, (2,4),
    // (5,6) and (9,9) become (2,6) and (9,9).
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& range : ranges) // a cell selection may give one row in several ranges
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    return merged;
}

int RecordTable::selectedRowCount() const {
    int count = 0;
    for (const auto& [first, last] : selectedRowRanges())
        count += last - first + 1;
    return count;
}

void RecordTable::startDrag(Qt::DropActions supportedActions) {
    auto* records = qobject_cast<RecordTableModel*>(model());
    const auto ranges = selectedRowRanges();
    if (!records || ranges.empty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(RecordTableModel::mimeFor(records->idsOf(ranges)));
    // A single row shows a document icon; several rows, in one range or more, show the copy icon.
    const bool several = ranges.size() > 1 || ranges.front().first != ranges.front().second;
    drag->setPixmap(QIcon::fromTheme(several ? "edit-copy" : "text-x-generic").pixmap(DragIconSize));
    // Copy is given as the default among the supported actions.
    drag->exec(supportedActions, Qt::CopyAction);
}

void RecordTable::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    // The Menu key or Shift+F10 opens the menu at the current cell's centre, but only when the
    // custom menu policy is set; otherwise the table handles the key.
    if (menuKey && contextMenuPolicy() == Qt::CustomContextMenu) {
        emit customContextMenuRequested(visualRect(currentIndex()).center());
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace corvane::ui
