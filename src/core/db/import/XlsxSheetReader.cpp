/*
 * Turns the event stream of a worksheet part into one Cell per <c> element inside <sheetData>.
 * Start tags set the cell's position and attributes, text goes into the value or inline string
 * being captured, and the closing </c> hands the cell to the sink. Rows and columns come from the
 * "r" attributes when they parse; otherwise they count on from the previous row or cell, so m_row
 * and m_column carry state across calls. The cell, inline and phonetic flags decide which text is
 * kept.
 */
#include "db/import/XlsxSheetReader.h"

#include "db/import/CellText.h"
#include "db/import/ImportTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace corvane::db {

namespace {

constexpr long MaxRow = 1048576;
constexpr long MaxColumn = 16384;

/// Parses a cell reference such as "AB12" into 1-based row and column; false when it is not one.
bool ParseCellRef(std::string_view ref, long& row, long& column) {
    std::size_t i = 0;
    long col = 0;
    // Letters are read as a base-26 number with A as 1, so "AB" gives 1 × 26 + 2 = 28. The loop
    // stops once the value passes MaxColumn, so a long run of letters cannot overflow and is
    // rejected below.
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])) && col <= MaxColumn) {
        col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        ++i;
    }
    long r = 0;
    const auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
    // A reference needs at least one letter followed only by digits, with a row from 1 to MaxRow.
    // On failure, row and column are left untouched.
    if (i == 0 || ec != std::errc() || end != ref.data() + ref.size() || col > MaxColumn || r < 1 ||
        r > MaxRow)
        return false;
    row = r;
    column = col;
    return true;
}

} // namespace

XlsxSheetReader::XlsxSheetReader(CellSink sink) : m_sink(std::move(sink)) {}

void XlsxSheetReader::startElement(std::string_view name, std::string_view attributes, bool selfClosing) {
    std::string value;
    if (name == "sheetData") {
        m_inSheetData = !selfClosing;
    } else if (!m_inSheetData) {
        return;
    } else if (name == "row") {
        long number = 0;
        // Without a usable "r", the row is the one after the previous row; for example, 6 follows
        // r="5".
        const bool hasRef = Attribute(attributes, "r", value);
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // A row past the last one a sheet can have stays just past it: its cells are passed over, and
        // counting on from it cannot overflow.
        m_row = std::min(hasRef && ec == std::errc() && end == value.data() + value.size() && number >= 1
                             ? number
                             : m_row + 1,
                         MaxRow + 1);
        // Cells without their own reference count on from column 0 of each new row, so the first
        // gets column 1.
        m_column = 0;
    } else if (name == "c") {
        m_cell = Cell{};
        m_cell.row = m_row;
        m_cell.column = m_column + 1;
        // A reference that does not parse keeps the counted position.
        if (Attribute(attributes, "r", value))
            ParseCellRef(value, m_cell.row, m_cell.column);
        // Like the row, the column is held at one past the last, so cells beyond it are dropped at
        // </c>.
        m_column = std::min(m_cell.column, MaxColumn + 1);
        (void)Attribute(attributes, "t", m_cell.type);
        if (Attribute(attributes, "s", value))
            std::from_chars(value.data(), value.data() + value.size(), m_cell.style);
        m_inCell = true;
        // A self-closing cell gets no end tag, so it is finished and reported here.
        if (selfClosing)
            endElement("c");
    } else if (!m_inCell || selfClosing) {
        // Outside a cell nothing is captured, and a self-closing element holds no text.
        return;
    } else if (name == "v" && !m_inInline) {
        // A <v> inside an inline string is not taken as the cell's value.
        m_capture = Capture::Value;
    } else if (name == "is") {
        m_inInline = true;
    } else if (name == "rPh") {
        // Text inside a phonetic reading is left out of the inline string until </rPh>.
        m_inPhonetic = true;
    } else if (name == "t" && m_inInline && !m_inPhonetic) {
        m_capture = Capture::Inline;
    }
}

void XlsxSheetReader::endElement(std::string_view name) {
    if (name == "sheetData") {
        m_inSheetData = false;
    } else if (name == "v" || name == "t") {
        m_capture = Capture::None;
    } else if (name == "rPh") {
        m_inPhonetic = false;
    } else if (name == "is") {
        m_inInline = false;
    } else if (name == "c" && m_inCell) {
        m_inCell = false;
        // The flags are reset with the cell, so an unclosed inline string or capture cannot spill
        // into the next cell.
        m_inInline = false;
        m_inPhonetic = false;
        m_capture = Capture::None;
        // Only cells within the sheet's bounds are reported; those held at MaxRow + 1 or MaxColumn
        // + 1 are dropped here.
        if (m_cell.row >= 1 && m_cell.row <= MaxRow && m_cell.column >= 1 && m_cell.column <= MaxColumn)
            m_sink(m_cell);
    }
}

void XlsxSheetReader::text(std::string_view raw, bool cdata) {
    std::string* target = m_capture == Capture::Value    ? &m_cell.value
                          : m_capture == Capture::Inline ? &m_cell.inlineText
                                                         : nullptr;
    // Text outside <v> or an inline <t> is ignored.
    if (!target)
        return;
    AppendText(*target, raw, cdata);
    if (target->size() > MaxCellTextBytes)
        throw ImportError("The spreadsheet file is damaged: a cell holds more text than a cell can");
}

} // namespace corvane::db
