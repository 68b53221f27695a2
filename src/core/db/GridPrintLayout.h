#pragma once
// The layout of the database editor's grid printout: page rectangle, cell insets, font height, column
// widths, column and row breaks and which rows and columns each page shows. Pure arithmetic over the
// printer's measures and a text-measuring callback, so that printing and the preview share it and tests
// can run it without a printer.

#include "db/GridPrintSettings.h"
#include "db/Record.h"
#include "db/TColumnEh.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

/// What the printer tells about its page, in its device units (dots).
struct PrinterMeasures {
    int offsetX = 0;         ///< unprintable border left of the printable area
    int offsetY = 0;         ///< unprintable border above the printable area
    int printableWidth = 0;  ///< width of the printable area
    int printableHeight = 0; ///< height of the printable area
    int dpiX = 600;
    int dpiY = 600;
    int screenDpiX = 96; ///< resolution of the screen the records list is shown on
    int screenDpiY = 96;
};

/// Measures text in the print font of a given pixel height (layout units). Implemented by the window side
/// over its font metrics; the layout keeps no reference to it beyond the call it is passed to.
class GridTextMeasure {
public:
    virtual ~GridTextMeasure() = default;
    /// Width of `text` drawn on one line.
    [[nodiscard]] virtual int textWidth(std::string_view text, int fontHeight) const = 0;
    /// Height of `text`: with `wrap` broken into lines no wider than `width`, else on one line.
    [[nodiscard]] virtual int textHeight(std::string_view text, int fontHeight, int width,
                                         bool wrap) const = 0;
};

/// A rectangle in layout units; right and bottom are exclusive.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const GridRect&, const GridRect&) = default;
};

/// The rows [firstRow, endRow) and columns [firstColumn, endColumn) one page shows.
struct GridPage {
    int firstRow = 0;
    int endRow = 0;
    int firstColumn = 0;
    int endColumn = 0;
    friend bool operator==(const GridPage&, const GridPage&) = default;
};

/// The text a record shows in the records list's column `index` (empty for "Sent" and "Select").
[[nodiscard]] std::string_view CellText(const Record& record, int index);

/// Lays the grid out in steps, so that a preview can show its first pages before every row is measured:
///  1. construct (page rectangle, insets, gap, base font and widths);
///  2. with measuresAllRows(), pass every row to widenColumns() (optimal column widths);
///  3. fixColumns() (fitting, column breaks, line height);
///  4. addRow() for every row in print order, then finish().
/// Pages run row page by row page, the column pages of a row page side by side, so page n is final as soon
/// as its row page is closed (readyPages()). Every cell lands on exactly one page; every page has the header
/// row of its columns. A row taller than a page's row area is cut to that area (it gets a page of its own
/// and shows what fits), a column wider than the page to the page's width.
class GridPrintLayout {
public:
    /// `screenFontHeight`: the records list's font height in screen pixels.
    GridPrintLayout(const PrinterMeasures& printer, const GridPrintSettings& settings,
                    std::vector<TColumnEh> columns, int screenFontHeight, const GridTextMeasure& measure);

    /// Every row must be measured for the column widths before fixColumns().
    [[nodiscard]] bool measuresAllRows() const { return m_settings.optimalColumnWidth; }
    void widenColumns(const Record& row, const GridTextMeasure& measure);
    void fixColumns(const GridTextMeasure& measure);
    void addRow(const Record& row, const GridTextMeasure& measure);
    void finish();

    /// The whole layout of `rows` at once.
    [[nodiscard]] static GridPrintLayout
    Build(const PrinterMeasures& printer, const GridPrintSettings& settings, std::vector<TColumnEh> columns,
          int screenFontHeight, const std::vector<Record>& rows, const GridTextMeasure& measure);

    [[nodiscard]] bool finished() const { return m_finished; }
    /// Pages whose content is final: all pages once finished, before that those of closed row pages.
    [[nodiscard]] int readyPages() const;
    /// The number of pages (row pages times column pages); meaningful once finished.
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] int rowPageCount() const;
    [[nodiscard]] int columnPageCount() const { return static_cast<int>(m_columnBreaks.size()); }
    /// Rows and columns of page `number` (0-based, below readyPages()).
    [[nodiscard]] GridPage page(int number) const;

    /// Device units per layout unit: below 1 when "Scale whole grid" shrinks the drawing.
    [[nodiscard]] double scale() const { return m_scale; }
    /// The page rectangle in layout units; the header row starts at its top + gap.
    [[nodiscard]] const GridRect& pageRect() const { return m_page; }
    [[nodiscard]] int insetX() const { return m_insetX; }
    [[nodiscard]] int insetY() const { return m_insetY; }
    [[nodiscard]] int gap() const { return m_gap; }
    [[nodiscard]] int fontHeight() const { return m_fontHeight; }
    [[nodiscard]] int lineHeight() const { return m_lineHeight; }
    [[nodiscard]] const std::vector<TColumnEh>& columns() const { return m_columns; }
    [[nodiscard]] const std::vector<int>& columnWidths() const { return m_widths; }
    /// The first column of each column page.
    [[nodiscard]] const std::vector<int>& columnBreaks() const { return m_columnBreaks; }
    [[nodiscard]] const std::vector<int>& rowHeights() const { return m_rowHeights; }
    /// The first row of each row page.
    [[nodiscard]] const std::vector<int>& rowBreaks() const { return m_rowBreaks; }
    [[nodiscard]] const GridPrintSettings& settings() const { return m_settings; }

private:
    [[nodiscard]] int rowAreaHeight() const;
    [[nodiscard]] int cellWidth(std::string_view text, const GridTextMeasure& measure) const;

    GridPrintSettings m_settings;
    std::vector<TColumnEh> m_columns;
    GridRect m_page;
    double m_scale = 1.0;
    int m_insetX = 0;
    int m_insetY = 0;
    int m_gap = 0;
    int m_fontHeight = 0;
    int m_lineHeight = 0;
    std::vector<int> m_widths;
    std::vector<int> m_columnBreaks;
    std::vector<int> m_rowHeights;
    std::vector<int> m_rowBreaks;
    int m_rowPosition = 0; ///< height used on the open row page
    bool m_finished = false;
};

} // namespace corvane::db
