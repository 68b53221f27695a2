#pragma once
// What one page of the grid printout draws, in drawing order: header cells, then the cells of its rows,
// then every border line of the page at once.

#include "db/GridPrintLayout.h"

#include <functional>
#include <string>
#include <vector>

namespace corvane::db {

/// One cell: the header text, a field's text or the check box of "Sent" / "Select".
struct GridCell {
    enum class Kind { Header, Text, Check };
    Kind kind = Kind::Text;
    GridRect cell;     ///< the whole cell, borders on its edges
    GridRect textArea; ///< the cell less its insets: where the text goes
    std::string text;  ///< header or field text
    ColumnAlignment alignment = ColumnAlignment::Left;
    bool checked = false; ///< Check: "Sent" when the send result is not 0, "Select" when the flag is 1
};

/// A border line from (x1, y1) to (x2, y2).
struct GridLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const GridLine&, const GridLine&) = default;
};

struct GridPageDrawing {
    std::vector<GridCell> cells;
    std::vector<GridLine> lines;
};

/// The drawing of page `number` of `layout` (below readyPages()); `rowAt` gives the record of a row.
/// Raises std::out_of_range for a page that is not ready.
[[nodiscard]] GridPageDrawing DrawGridPage(const GridPrintLayout& layout, int number,
                                           const std::function<Record(int row)>& rowAt);

} // namespace corvane::db
