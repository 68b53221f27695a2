/*
 * Turns one page of a finished GridPrintLayout into cells and lines. Edge coordinates come from
 * the layout's column widths and row heights, and rowAt supplies the records one row at a time.
 */
#include "db/GridPageDrawing.h"

#include "db/EditorRules.h"

namespace corvane::db {

namespace {

GridRect Inside(const GridRect& cell, int insetX, int insetY) {
    // With insets 13 and 6, the cell (100, 200, 400, 300) gives the text area (113, 206, 387,
    // 294).
    return {cell.left + insetX, cell.top + insetY, cell.right - insetX, cell.bottom - insetY};
}

} // namespace

GridPageDrawing DrawGridPage(const GridPrintLayout& layout, int number,
                             const std::function<Record(int row)>& rowAt) {
    const GridPage page = layout.page(number);
    const GridRect& area = layout.pageRect();
    const auto& columns = layout.columns();
    const auto& widths = layout.columnWidths();
    const auto& heights = layout.rowHeights();
    GridPageDrawing drawing;

    std::vector<int> xs{area.left + layout.gap()}; // column edges of the page
    for (int c = page.firstColumn; c < page.endColumn; ++c)
        xs.push_back(xs.back() + widths[static_cast<std::size_t>(c)]);
    // The first two edges bound the header row, one lineHeight tall; each record row on the page
    // adds one more edge.
    std::vector<int> ys{area.top + layout.gap(), area.top + layout.gap() + layout.lineHeight()}; // row edges
    for (int r = page.firstRow; r < page.endRow; ++r)
        ys.push_back(ys.back() + heights[static_cast<std::size_t>(r)]);

    for (int c = page.firstColumn; c < page.endColumn; ++c) {
        const auto& column = columns[static_cast<std::size_t>(c)];
        const std::size_t i = static_cast<std::size_t>(c - page.firstColumn);
        const GridRect cell{xs[i], ys[0], xs[i + 1], ys[1]};
        drawing.cells.push_back({GridCell::Kind::Header, cell, Inside(cell, layout.insetX(), layout.insetY()),
                                 column.header, column.alignment, false});
    }
    for (int r = page.firstRow; r < page.endRow; ++r) {
        // rowAt is called once for each row of the page, before that row's cells are built.
        const Record record = rowAt(r);
        // The index is offset by one because ys[0] to ys[1] belong to the header row.
        const std::size_t y = static_cast<std::size_t>(r - page.firstRow + 1);
        for (int c = page.firstColumn; c < page.endColumn; ++c) {
            const auto& column = columns[static_cast<std::size_t>(c)];
            const std::size_t i = static_cast<std::size_t>(c - page.firstColumn);
            GridCell cell;
            cell.cell = {xs[i], ys[y], xs[i + 1], ys[y + 1]};
            cell.textArea = Inside(cell.cell, layout.insetX(), layout.insetY());
            cell.alignment = column.alignment;
            if (column.index == SentColumn || column.index == SelectColumn) {
                cell.kind = GridCell::Kind::Check;
                cell.alignment = ColumnAlignment::Centre;
                // Check cells carry no text and are always centred, whatever the column's
                // alignment.
                cell.checked = column.index == SentColumn ? record.sent != 0 : record.selected == 1;
            } else {
                cell.text = std::string(CellText(record, column.index));
            }
            drawing.cells.push_back(std::move(cell));
        }
    }
    // There is one horizontal line per row edge and one vertical line per column edge: 3 rows in 2
    // columns give 5 and 3, so 8 lines.
    for (int y : ys)
        drawing.lines.push_back({xs.front(), y, xs.back(), y});
    for (int x : xs)
        drawing.lines.push_back({x, ys.front(), x, ys.back()});
    return drawing;
}

} // namespace corvane::db
