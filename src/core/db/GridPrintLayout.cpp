/*
 * Lays out the records list for printing. The constructor turns margins and screen sizes into
 * printer dots. widenColumns grows the widths from the rows. fixColumns fits the widths to the
 * page and splits the columns into column pages. addRow stacks rows into row pages, and finish
 * marks the last row page complete. The calls must come in that order, as Build makes them; page()
 * then gives a page's row and column range.
 */
#include "db/GridPrintLayout.h"

#include "db/EditorRules.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace corvane::db {

namespace {

constexpr double CentimetresPerInch = 2.54;
constexpr int NarrowestOptimalColumn = 10;
constexpr int GapDivisor = 200;
constexpr const char* LineSample = "Wg";
constexpr int NoWidth = 1 << 20; // wide enough that one-line text never breaks

int Round(double value) {
    return static_cast<int>(std::lround(value));
}

int MarginDots(int centimetres, int dpi) {
    // 2 cm at 600 dpi gives 2 × 600 / 2.54 = 472.44, rounded to 472 dots.
    return Round(centimetres * dpi / CentimetresPerInch);
}

double Ratio(int screenDpi, int printerDpi) {
    // This is always the larger dpi over the smaller, so at least 1: 96 and 600 give 6.25 either
    // way, and a dpi of 0 counts as 1.
    const int low = std::max(1, std::min(screenDpi, printerDpi));
    return static_cast<double>(std::max(screenDpi, printerDpi)) / low;
}

} // namespace

std::string_view CellText(const Record& record, int index) {
    const int field = FieldOfColumn(index);
    // Column 2 reads fields[0]; the send-result and selected columns give an empty view. The view
    // points into record and is valid only while record lives.
    return field == 0 ? std::string_view()
                      : std::string_view(record.fields[static_cast<std::size_t>(field - 1)]);
}

GridPrintLayout::GridPrintLayout(const PrinterMeasures& printer, const GridPrintSettings& settings,
                                 std::vector<TColumnEh> columns, int screenFontHeight,
                                 const GridTextMeasure& measure)
    : m_settings(settings), m_columns(std::move(columns)) {
    const double ratioX = Ratio(printer.screenDpiX, printer.dpiX);
    const double ratioY = Ratio(printer.screenDpiY, printer.dpiY);
    // Margins count from the paper edge; a margin inside the unprintable border is kept at that border,
    // where the printer can still print.
    m_page.left = std::max(0, MarginDots(settings.leftMargin, printer.dpiX) - printer.offsetX);
    m_page.top = std::max(0, MarginDots(settings.topMargin, printer.dpiY) - printer.offsetY);
    // The right margin is taken off printableWidth + offsetX, and the resulting edge is kept
    // within the printable width.
    m_page.right = std::min(printer.printableWidth, printer.printableWidth + printer.offsetX -
                                                        MarginDots(settings.rightMargin, printer.dpiX));
    m_page.bottom = std::min(printer.printableHeight, printer.offsetY + printer.printableHeight -
                                                          MarginDots(settings.bottomMargin, printer.dpiY));
    // Margins wider than the paper leave a page of one dot rather than none.
    m_page.right = std::max(m_page.right, m_page.left + 1);
    m_page.bottom = std::max(m_page.bottom, m_page.top + 1);
    // At a ratio of 6.25 the insets are 13 and 6 dots.
    m_insetX = Round(2 * ratioX);
    m_insetY = Round(ratioY);
    // At 600 by 600 dpi the gap is 1200 / 200 = 6 dots.
    m_gap = (printer.dpiX + printer.dpiY) / GapDivisor;
    m_fontHeight = std::max(1, static_cast<int>(screenFontHeight * ratioY));

    m_widths.reserve(m_columns.size());
    for (const TColumnEh& column : m_columns)
        m_widths.push_back(settings.optimalColumnWidth
                               ? std::max(NarrowestOptimalColumn, cellWidth(column.header, measure))
                               : Round((column.screenWidth + 1) * ratioX));
}

int GridPrintLayout::cellWidth(std::string_view text, const GridTextMeasure& measure) const {
    return (text.empty() ? 0 : measure.textWidth(text, m_fontHeight)) + 2 * m_insetX;
}

void GridPrintLayout::widenColumns(const Record& row, const GridTextMeasure& measure) {
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        m_widths[c] = std::max(m_widths[c], cellWidth(CellText(row, m_columns[c].index), measure));
}

void GridPrintLayout::fixColumns(const GridTextMeasure& measure) {
    long long total = 0;
    for (int width : m_widths)
        total += width;
    if (m_settings.fitWidth && m_settings.fitMethod == GridFitMethod::ChangeColumnWidth) {
        // The space left for the columns is the page width less the gap, at least 1.
        const long long avail = std::max(1, m_page.right - m_page.left - m_gap);
        if (total > avail) {
            long long sum = 0;
            for (int& width : m_widths) {
                // Widths shrink in proportion with rounding: 300 and 500 (total 800) in 600 dots
                // become 225 and 375. If rounding overshoots, the last column gives back the
                // excess, and the font shrinks by the same factor.
                width = static_cast<int>((width * avail + total / 2) / total);
                sum += width;
            }
            if (sum > avail && !m_widths.empty())
                m_widths.back() -= static_cast<int>(sum - avail);
            m_fontHeight = std::max(1, static_cast<int>((m_fontHeight * avail + total / 2) / total));
        }
    } else if (m_settings.fitWidth && m_settings.fitMethod == GridFitMethod::ScaleWholeGrid) {
        const long long grid = m_gap + total;
        const int width = m_page.right - m_page.left;
        if (grid > width) {
            // The drawing shrinks by the same factor both ways; the page is this grid wide in layout units.
            m_scale = static_cast<double>(width) / static_cast<double>(grid);
            // With a page 4000 wide and a grid of 5000, the scale is 0.8 and a height of 6000 dots
            // becomes 7500 layout units.
            const int height = static_cast<int>((m_page.bottom - m_page.top) / m_scale);
            m_page.left = static_cast<int>(m_page.left / m_scale);
            m_page.top = static_cast<int>(m_page.top / m_scale);
            m_page.right = m_page.left + static_cast<int>(grid);
            m_page.bottom = m_page.top + height;
        }
    }

    // Column pages: a column that does not fit beside the ones before it starts the next page; one wider
    // than the page is cut to the page.
    const int widest = std::max(1, m_page.right - m_page.left - m_gap);
    int position = m_page.left + m_gap;
    m_columnBreaks.clear();
    for (std::size_t c = 0; c < m_widths.size(); ++c) {
        // Each width is kept between 1 and the page width less the gap, and the first column
        // always opens a page.
        m_widths[c] = std::clamp(m_widths[c], 1, widest);
        // On a page from 0 to 1000 with gap 10 and widths of 400, columns 0 and 1 end at 810;
        // column 2 would end at 1210, so the breaks are {0, 2}.
        if (m_columnBreaks.empty() || position + m_widths[c] > m_page.right) {
            m_columnBreaks.push_back(static_cast<int>(c));
            position = m_page.left + m_gap;
        }
        position += m_widths[c];
    }
    if (m_columnBreaks.empty())
        m_columnBreaks.push_back(0);
    m_lineHeight = measure.textHeight(LineSample, m_fontHeight, NoWidth, false) + 2 * m_insetY;
    // Row paging restarts here, so rows must be added after this call.
    m_rowBreaks = {0};
    m_rowPosition = 0;
}

int GridPrintLayout::rowAreaHeight() const {
    return std::max(1, m_page.bottom - m_page.top - m_gap - m_lineHeight);
}

void GridPrintLayout::addRow(const Record& row, const GridTextMeasure& measure) {
    // fixColumns leaves at least one column break, so an empty list means it has not run.
    if (m_columnBreaks.empty())
        throw std::logic_error("GridPrintLayout::addRow before fixColumns");
    int height = m_lineHeight;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const std::string_view text = CellText(row, m_columns[c].index);
        if (text.empty())
            continue;
        const int room = std::max(1, m_widths[c] - 2 * m_insetX);
        // Only with stretchLongLines does a text with a line feed, or one wider than its room,
        // make the row taller; otherwise every row is one line high.
        const bool wrap = m_settings.stretchLongLines && (text.find('\n') != std::string_view::npos ||
                                                          measure.textWidth(text, m_fontHeight) > room);
        if (wrap) // one-line texts are one line high, so only texts that break are measured again
            height = std::max(height, measure.textHeight(text, m_fontHeight, room, true) + 2 * m_insetY);
    }
    // A row taller than a page's row area is cut to it; it then fills a page of its own.
    height = std::min(height, rowAreaHeight());
    const int row_number = static_cast<int>(m_rowHeights.size());
    // A row that overflows the current row page opens the next one, and the check on the last
    // break keeps row 0 from opening an empty page. With a row area of 1000 and rows of 400, row 2
    // starts the second page.
    if (m_rowPosition + height > rowAreaHeight() && row_number != m_rowBreaks.back()) {
        m_rowBreaks.push_back(row_number);
        m_rowPosition = 0;
    }
    m_rowPosition += height;
    m_rowHeights.push_back(height);
}

void GridPrintLayout::finish() {
    m_finished = true;
}

GridPrintLayout GridPrintLayout::Build(const PrinterMeasures& printer, const GridPrintSettings& settings,
                                       std::vector<TColumnEh> columns, int screenFontHeight,
                                       const std::vector<Record>& rows, const GridTextMeasure& measure) {
    GridPrintLayout layout(printer, settings, std::move(columns), screenFontHeight, measure);
    // widenColumns runs only when measuresAllRows() is true, and always before fixColumns.
    if (layout.measuresAllRows())
        for (const Record& row : rows)
            layout.widenColumns(row, measure);
    layout.fixColumns(measure);
    for (const Record& row : rows)
        layout.addRow(row, measure);
    layout.finish();
    return layout;
}

int GridPrintLayout::rowPageCount() const {
    return static_cast<int>(m_rowBreaks.size());
}

int GridPrintLayout::pageCount() const {
    return rowPageCount() * columnPageCount();
}

int GridPrintLayout::readyPages() const {
    // Before finish the last row page may still grow, so only the row pages before it count: 3 row
    // pages and 2 column pages give 4.
    return m_finished ? pageCount() : std::max(0, rowPageCount() - 1) * columnPageCount();
}

GridPage GridPrintLayout::page(int number) const {
    if (number < 0 || number >= readyPages())
        throw std::out_of_range("GridPrintLayout::page");
    // Pages run through the column pages of one row page first: with 2 column pages, page 3 is row
    // page 1, column page 1.
    const int rowPage = number / columnPageCount();
    const int columnPage = number % columnPageCount();
    const auto next = [](const std::vector<int>& breaks, int index, int end) {
        return index + 1 < static_cast<int>(breaks.size()) ? breaks[static_cast<std::size_t>(index + 1)]
                                                           : end;
    };
    return {m_rowBreaks[static_cast<std::size_t>(rowPage)],
            next(m_rowBreaks, rowPage, static_cast<int>(m_rowHeights.size())),
            m_columnBreaks[static_cast<std::size_t>(columnPage)],
            next(m_columnBreaks, columnPage, static_cast<int>(m_columns.size()))};
}

} // namespace corvane::db
