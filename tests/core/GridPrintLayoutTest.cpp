// The grid printout's layout: page rectangle, fitting, optimal widths, column and row breaks, and that every
// cell lands on exactly one page with its header.
#include "db/GridPrintLayout.h"
#include "db/EditorRules.h"
#include "db/GridPageDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

using namespace corvane;
using db::GridFitMethod;

namespace {

/// A monospaced font: every character half the font height wide, lines one font height high.
class FixedMeasure : public db::GridTextMeasure {
public:
    // Each byte is half the font height wide: 6 bytes at font 81 give 243.
    int textWidth(std::string_view text, int fontHeight) const override {
        return static_cast<int>(text.size()) * fontHeight / 2;
    }
    int textHeight(std::string_view text, int fontHeight, int width, bool wrap) const override {
        if (!wrap)
            return fontHeight;
        // A line holds the width over half the font height in characters, at least one. At font 81
        // that is width / 40, so 200 characters at 22 a line take ten lines.
        const int perLine = std::max(1, width / std::max(1, fontHeight / 2));
        int lines = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            const int length = static_cast<int>((end == std::string_view::npos ? text.size() : end) - start);
            // Ceiling division, with an empty line between newlines still taking one line.
            lines += std::max(1, (length + perLine - 1) / perLine);
            if (end == std::string_view::npos)
                return lines * fontHeight;
            start = end + 1;
        }
    }
};

const FixedMeasure Measure;

/// An A4-like page at 600 dpi: 4960 x 7016 dots printable, no unprintable border, a 96 dpi screen.
db::PrinterMeasures Printer(int offset = 0) {
    // In order: the printable area's offsets, its width and height, then the printer's dots per
    // inch and the screen's.
    return {offset, offset, 4960 - 2 * offset, 7016 - 2 * offset, 600, 600, 96, 96};
}

/// `count` columns of `screenWidth` pixels over fields 1.. ("Sent" first when `withSent`).
std::vector<db::TColumnEh> Columns(int count, int screenWidth, bool withSent = false) {
    std::vector<db::TColumnEh> columns;
    if (withSent)
        columns.push_back({"Sent", db::ColumnAlignment::Centre, screenWidth, db::SentColumn});
    for (int i = 0; i < count; ++i)
        columns.push_back({"Field" + std::to_string(i + 1), db::ColumnAlignment::Left, screenWidth,
                           db::FirstFieldColumn + i});
    return columns;
}

// Row i gets id i + 1, the given address in its first field and a numbered name in its second.
std::vector<db::Record> Rows(int count, const std::string& address = "someone@example.com") {
    std::vector<db::Record> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows[static_cast<std::size_t>(i)].id = i + 1;
        rows[static_cast<std::size_t>(i)].fields[0] = address;
        rows[static_cast<std::size_t>(i)].fields[1] = "Name " + std::to_string(i + 1);
    }
    return rows;
}

int Sum(const std::vector<int>& values) {
    return std::accumulate(values.begin(), values.end(), 0);
}

/// Every cell of the grid is on exactly one page, and every page starts with the header of its columns.
void ExpectEveryCellOnce(const db::GridPrintLayout& layout, const std::vector<db::Record>& rows) {
    // Counts how often each (row, column) pair falls inside some page's row and column ranges.
    std::map<std::pair<int, int>, int> seen;
    for (int p = 0; p < layout.pageCount(); ++p) {
        const db::GridPageDrawing drawing =
            db::DrawGridPage(layout, p, [&](int row) { return rows[static_cast<std::size_t>(row)]; });
        const db::GridPage page = layout.page(p);
        const int columns = page.endColumn - page.firstColumn;
        // The first cells of a drawing are the header cells, one for each column of that page.
        ASSERT_GE(static_cast<int>(drawing.cells.size()), columns);
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ(drawing.cells[static_cast<std::size_t>(c)].kind, db::GridCell::Kind::Header);
        for (int r = page.firstRow; r < page.endRow; ++r)
            for (int c = page.firstColumn; c < page.endColumn; ++c)
                ++seen[{r, c}];
        for (const db::GridCell& cell : drawing.cells) // nothing is drawn outside the page rectangle
            EXPECT_LE(cell.cell.right, layout.pageRect().right) << "page " << p;
        // Only the bottom end of the last line is compared with the page's bottom.
        EXPECT_LE(drawing.lines.back().y2, layout.pageRect().bottom) << "page " << p;
    }
    // Together with each count being one, this means no cell is missing and none is printed twice.
    EXPECT_EQ(seen.size(), rows.size() * layout.columns().size());
    for (const auto& [cell, times] : seen)
        EXPECT_EQ(times, 1) << "row " << cell.first << " column " << cell.second;
}

} // namespace

TEST(GridPrintLayout, PageRectangleCountsMarginsFromThePaperEdge) {
    const struct {
        const char* name;
        int offset;
        int margin;
        int left; // expected left and top inside the printable area
        int right;
    } cases[] = {
        {"no unprintable border", 0, 1, 236, 4960 - 236},
        {"0.5 cm border: still 1 cm from the paper edge", 118, 1, 118, 4606},
        {"margin inside the border stays at the border", 236, 0, 0, 4960 - 2 * 236},
        {"2 cm", 0, 2, 472, 4960 - 472},
    };
    for (const auto& c : cases) {
        db::GridPrintSettings settings;
        settings.leftMargin = settings.rightMargin = settings.topMargin = settings.bottomMargin = c.margin;
        // Font 13 is given in screen pixels; 600 / 96 = 6.25 is the factor behind the insets, gap
        // and font height checked below.
        const auto layout =
            db::GridPrintLayout::Build(Printer(c.offset), settings, Columns(1, 50), 13, {}, Measure);
        EXPECT_EQ(layout.pageRect().left, c.left) << c.name;
        EXPECT_EQ(layout.pageRect().top, c.left) << c.name;
        EXPECT_EQ(layout.pageRect().right, c.right) << c.name;
        EXPECT_EQ(layout.insetX(), 13) << c.name; // round(2 x 6.25)
        EXPECT_EQ(layout.insetY(), 6) << c.name;  // round(6.25)
        EXPECT_EQ(layout.gap(), 6) << c.name;
        EXPECT_EQ(layout.fontHeight(), 81) << c.name; // 13 x 6.25, truncated
    }
}

TEST(GridPrintLayout, FitsTheWidthAsTheSettingsSay) {
    // Page 4960 - 472 dots wide; 10 columns of 143 screen pixels are 900 dots each, 9000 in all: about twice.
    const int avail = 4960 - 2 * 236 - 6;
    const struct {
        const char* name;
        bool fit;
        GridFitMethod method;
        int columnPages;
        double scale;
        int fontHeight;
    } cases[] = {
        {"change column width: half widths, half font, one page", true, GridFitMethod::ChangeColumnWidth, 1,
         1.0, (81 * avail + 4500) / 9000},
        {"scale whole grid: one page, the drawing shrinks", true, GridFitMethod::ScaleWholeGrid, 1,
         double(avail + 6) / 9006, 81},
        {"no fitting: column pages", false, GridFitMethod::ChangeColumnWidth, 3, 1.0, 81},
    };
    const auto rows = Rows(5);
    for (const auto& c : cases) {
        db::GridPrintSettings settings;
        settings.fitWidth = c.fit;
        settings.fitMethod = c.method;
        const auto layout =
            db::GridPrintLayout::Build(Printer(), settings, Columns(10, 143), 13, rows, Measure);
        EXPECT_EQ(layout.columnPageCount(), c.columnPages) << c.name;
        EXPECT_NEAR(layout.scale(), c.scale, 1e-9) << c.name;
        EXPECT_EQ(layout.fontHeight(), c.fontHeight) << c.name;
        // Five short rows fit one row page, so the page count equals the column page count.
        EXPECT_EQ(layout.pageCount(), c.columnPages) << c.name;
        if (c.method == GridFitMethod::ChangeColumnWidth && c.fit) {
            EXPECT_LE(Sum(layout.columnWidths()), avail) << c.name;
            EXPECT_EQ(layout.columnWidths()[0], 448) << c.name;
        }
        if (c.method == GridFitMethod::ScaleWholeGrid) {
            EXPECT_EQ(layout.pageRect().right - layout.pageRect().left, 9006) << c.name;
        }
        ExpectEveryCellOnce(layout, rows);
    }
}

TEST(GridPrintLayout, AColumnWiderThanThePageIsCutToItAndGetsAPageOfItsOwn) {
    db::GridPrintSettings settings;
    settings.fitWidth = false;
    auto columns = Columns(3, 100);
    columns[1].screenWidth = 2000; // 12506 dots, the page is 4488
    const auto rows = Rows(3);
    const auto layout = db::GridPrintLayout::Build(Printer(), settings, columns, 13, rows, Measure);
    // Each entry is the first column of a column page; the oversized column breaks both before and
    // after itself.
    EXPECT_EQ(layout.columnBreaks(), (std::vector<int>{0, 1, 2}));
    // It is cut to the available 4482 dots.
    EXPECT_EQ(layout.columnWidths()[1], 4960 - 2 * 236 - 6);
    ExpectEveryCellOnce(layout, rows);
}

TEST(GridPrintLayout, OptimalWidthsFollowTheWidestTextAndNeverGoBelowTen) {
    const struct {
        const char* name;
        int dpi;
        std::string header;
        std::string cell;
        int width;
    } cases[] = {
        {"empty column at 600 dpi: twice the inset", 600, "", "", 26},
        {"empty column at screen resolution: ten", 96, "", "", 10},
        {"header decides", 600, "Header", "ab", 6 * 81 / 2 + 26}, // font 81
        {"widest cell decides", 600, "H", "a long cell text", 16 * 81 / 2 + 26},
    };
    for (const auto& c : cases) {
        db::GridPrintSettings settings;
        settings.optimalColumnWidth = true;
        settings.fitWidth = false;
        const db::PrinterMeasures printer{0, 0, 4960, 7016, c.dpi, c.dpi, 96, 96};
        auto rows = Rows(2);
        rows[1].fields[0] = c.cell;
        // Row 0 is emptied, so only row 1's cell competes with the header.
        rows[0].fields[0] = "";
        const auto layout = db::GridPrintLayout::Build(
            printer, settings, {{c.header, db::ColumnAlignment::Left, 100, db::FirstFieldColumn}}, 13, rows,
            Measure);
        EXPECT_EQ(layout.columnWidths()[0], c.width) << c.name;
    }
}

TEST(GridPrintLayout, RowsGrowForLongTextsAndBreakAcrossPages) {
    // Rows area: 7016 - 472 - 6 - line height (81 + 12 = 93) = 6445 dots.
    const std::string longText(200, 'x');  // breaks into several lines in a 900-dot column
    const std::string tallText(2000, 'y'); // taller than a whole page even when broken
    const struct {
        const char* name;
        bool stretch;
        std::string text;
        int rowHeight;
        int rowPages;
    } cases[] = {
        {"short texts: one line, 69 rows a page", true, "a@b.c", 93, 2},
        {"long texts stretch the rows", true, longText, 10 * 81 + 12, 15},
        {"long texts on one line without stretching", false, longText, 93, 2},
        {"a row taller than a page is cut to the page, one row a page", true, tallText, 6445, 100},
    };
    for (const auto& c : cases) {
        db::GridPrintSettings settings;
        settings.stretchLongLines = c.stretch;
        settings.fitWidth = false;
        const auto rows = Rows(100, c.text);
        const auto layout =
            db::GridPrintLayout::Build(Printer(), settings, Columns(2, 143), 13, rows, Measure);
        EXPECT_EQ(layout.lineHeight(), 93) << c.name;
        EXPECT_EQ(layout.rowHeights()[0], c.rowHeight) << c.name;
        EXPECT_EQ(layout.rowPageCount(), c.rowPages) << c.name;
        EXPECT_EQ(layout.pageCount(), c.rowPages) << c.name;
        // The heights of the rows on any page never add up to more than the rows area.
        for (int p = 0; p < layout.pageCount(); ++p) {
            const auto page = layout.page(p);
            int used = 0;
            for (int r = page.firstRow; r < page.endRow; ++r)
                used += layout.rowHeights()[static_cast<std::size_t>(r)];
            EXPECT_LE(used, 6445) << c.name << " page " << p;
        }
        ExpectEveryCellOnce(layout, rows);
    }
}

TEST(GridPrintLayout, PagesAreReadyRowPageByRowPageWhileRowsAreAdded) {
    db::GridPrintSettings settings;
    settings.fitWidth = false;
    // Built row by row instead of through Build. fixColumns settles the columns before any row is
    // added, and a page is ready only once its row page is closed.
    db::GridPrintLayout layout(Printer(), settings, Columns(10, 143), 13, Measure);
    layout.fixColumns(Measure);
    const auto rows = Rows(150);
    for (int i = 0; i < 70; ++i)
        layout.addRow(rows[static_cast<std::size_t>(i)], Measure);
    EXPECT_EQ(layout.readyPages(), 3); // the first row page (69 rows) is closed: its three column pages
    // The third column page of the first row page: rows 0 up to 69, columns 8 up to 10.
    EXPECT_EQ(layout.page(2), (db::GridPage{0, 69, 8, 10}));
    for (int i = 70; i < 150; ++i)
        layout.addRow(rows[static_cast<std::size_t>(i)], Measure);
    // finish closes the last, partial row page. 150 rows make row pages of 69, 69 and 12, each
    // with three column pages: nine pages in all.
    layout.finish();
    EXPECT_EQ(layout.readyPages(), 9);
    EXPECT_EQ(layout.page(8), (db::GridPage{138, 150, 8, 10}));
}

TEST(GridPrintLayout, StatusColumnsDrawCheckBoxesAsOnScreen) {
    db::GridPrintSettings settings;
    auto columns = Columns(1, 100, true);
    columns.push_back({"Select", db::ColumnAlignment::Centre, 50, db::SelectColumn});
    auto rows = Rows(3);
    rows[0].sent = 2; // failed: ticked
    rows[1].sent = 1;
    rows[1].selected = 1;
    const auto layout = db::GridPrintLayout::Build(Printer(), settings, columns, 13, rows, Measure);
    const auto drawing =
        db::DrawGridPage(layout, 0, [&](int row) { return rows[static_cast<std::size_t>(row)]; });
    // Three header cells, then three cells per row in column order: Sent, the field, Select.
    ASSERT_EQ(drawing.cells.size(), 3u + 3u * 3u);
    // Sent values 2 and 1 both tick the box. Select ticks only where it is set. Row 2 keeps its
    // defaults and shows no ticks.
    const bool expected[3][2] = {{true, false}, {true, true}, {false, false}};
    for (int r = 0; r < 3; ++r) {
        const auto& sent = drawing.cells[static_cast<std::size_t>(3 + r * 3)];
        const auto& select = drawing.cells[static_cast<std::size_t>(3 + r * 3 + 2)];
        EXPECT_EQ(sent.kind, db::GridCell::Kind::Check);
        EXPECT_EQ(sent.checked, expected[r][0]) << "row " << r;
        EXPECT_EQ(select.checked, expected[r][1]) << "row " << r;
        EXPECT_EQ(drawing.cells[static_cast<std::size_t>(3 + r * 3 + 1)].text,
                  rows[static_cast<std::size_t>(r)].fields[0]);
    }
}
