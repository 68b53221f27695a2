#include "db/import/XlsWorkbook.h"

#include "db/import/CellText.h"
#include "db/import/CompoundFile.h"

#include <cstdint>
#include <freexl.h>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace corvane::db {

namespace {

constexpr std::size_t GlobalsLimit = std::size_t{8} << 20;

std::string ErrorText(int code) {
    switch (code) {
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
    case FREEXL_BIFF_INVALID_BOF:
        return "it holds no Excel workbook";
    case FREEXL_CRAFTED_FILE:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
    case FREEXL_BIFF_INVALID_SST:
        return "the file is damaged";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "not enough memory";
    default:
        return "FreeXL error " + std::to_string(code);
    }
}

std::optional<std::string> WorkbookStream(const std::filesystem::path& file, std::size_t limit) {
    CompoundFile container(file);
    std::optional<std::string> stream = container.readStream("Workbook", limit);
    return stream ? stream : container.readStream("Book", limit);
}

unsigned U16(const std::string& s, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1])
                                                                         << 8);
}

/// Calls `visit(type, dataOffset, length)` for the records of the substream that starts at `from`, up to
/// its EOF record.
template <typename Visit> void ForEachRecord(const std::string& s, std::size_t from, Visit visit) {
    std::size_t at = from;
    for (bool first = true; at + 4 <= s.size(); first = false) {
        const unsigned type = U16(s, at);
        const unsigned length = U16(s, at + 2);
        const std::size_t data = at + 4;
        if (data + length > s.size() || type == 0x000A || (!first && type == 0x0809))
            break;
        visit(type, data, length);
        at = data + length;
    }
}

/// The tabs of a workbook as its globals describe them.
struct Tabs {
    unsigned selected = 0;              ///< the tab that was active when the file was saved
    std::vector<bool> isWorksheet;      ///< per tab: a worksheet (not a chart or macro sheet)
    std::vector<std::uint32_t> offsets; ///< per tab: where its records start in the workbook stream
};

/// FreeXL reports neither the selected tab nor the kind of a tab: read both from the WINDOW1 and
/// BOUNDSHEET records at the start of the workbook stream. Nothing is known when that cannot be read.
Tabs ReadTabs(const std::filesystem::path& file) {
    Tabs tabs;
    const std::optional<std::string> stream = WorkbookStream(file, GlobalsLimit);
    if (!stream)
        return tabs;
    ForEachRecord(*stream, 0, [&](unsigned type, std::size_t data, unsigned length) {
        if (type == 0x003D && length >= 12) {
            tabs.selected = U16(*stream, data + 10);
        } else if (type == 0x0085 && length >= 6) {
            tabs.isWorksheet.push_back((*stream)[data + 5] == 0);
            tabs.offsets.push_back(U16(*stream, data) | static_cast<std::uint32_t>(U16(*stream, data + 2))
                                                            << 16);
        }
    });
    return tabs;
}

/// The cells of a sheet whose value is a boolean or an error (constants and formula results), which
/// FreeXL reports as numbers. `offset` is where the sheet's records start.
std::set<std::pair<unsigned, unsigned>> BooleanAndErrorCells(const std::filesystem::path& file,
                                                             std::uint32_t offset) {
    std::set<std::pair<unsigned, unsigned>> cells;
    const std::optional<std::string> stream = WorkbookStream(file, std::size_t{1} << 30);
    if (!stream || offset >= stream->size())
        return cells;
    const std::string& s = *stream;
    ForEachRecord(s, offset, [&](unsigned type, std::size_t data, unsigned length) {
        const bool boolErr = type == 0x0205 && length >= 8;
        // A formula result marked by FFFF in its last two bytes is no number; 1 is a boolean, 2 an error.
        const bool formula = type == 0x0006 && length >= 14 && U16(s, data + 12) == 0xFFFF &&
                             (s[data + 6] == 1 || s[data + 6] == 2);
        if (boolErr || formula)
            cells.emplace(U16(s, data), U16(s, data + 2));
    });
    return cells;
}

} // namespace

XlsWorkbook::XlsWorkbook(const std::filesystem::path& file) : m_file(file.string()) {
    const int rc = freexl_open(file.c_str(), &m_handle);
    if (rc != FREEXL_OK) {
        freexl_close(m_handle);
        m_handle = nullptr;
        throw ImportError("Couldn't read the spreadsheet file: " + m_file + " (" + ErrorText(rc) + ")");
    }
    unsigned int password = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(m_handle);
        m_handle = nullptr;
        throw ImportError("The spreadsheet file is protected by a password: " + m_file);
    }
    unsigned int count = 0;
    freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
    const Tabs tabs = ReadTabs(file);
    // FreeXL lists every tab; chart and macro tabs are no worksheets when the workbook says which they are.
    const bool kindsKnown = tabs.isWorksheet.size() == count;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            break;
        if (kindsKnown && !tabs.isWorksheet[i])
            continue;
        if (i == tabs.selected)
            m_workbook.activeSheet = static_cast<int>(m_workbook.sheetNames.size());
        m_workbook.sheetNames.emplace_back(name ? name : "");
        m_sheetIndex.push_back(static_cast<unsigned short>(i));
        m_sheetOffset.push_back(kindsKnown ? static_cast<std::int64_t>(tabs.offsets[i]) : -1);
    }
}

XlsWorkbook::~XlsWorkbook() {
    if (m_handle)
        freexl_close(m_handle);
}

ImportRows XlsWorkbook::readSheet(const std::string& sheetName) const {
    std::size_t index = 0;
    while (index < m_workbook.sheetNames.size() && m_workbook.sheetNames[index] != sheetName)
        ++index;
    if (index == m_workbook.sheetNames.size())
        throw ImportError("The workbook has no worksheet \"" + sheetName + "\": " + m_file);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(m_handle, m_sheetIndex[index]) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        throw ImportError("Couldn't read the worksheet \"" + sheetName + "\": " + m_file);

    // The used range ends where the sheet's dimensions say and starts at the first row and column
    // that hold a value.
    auto cellAt = [&](unsigned row, unsigned column, FreeXL_CellValue& value) {
        return freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &value) ==
                   FREEXL_OK &&
               value.type != FREEXL_CELL_NULL;
    };
    unsigned top = rows;
    unsigned left = columns;
    unsigned bottom = 0;
    unsigned right = 0;
    FreeXL_CellValue value;
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < columns; ++c) {
            if (cellAt(r, c, value)) {
                top = std::min(top, r);
                left = std::min(left, c);
                bottom = std::max(bottom, r + 1);
                right = std::max(right, c + 1);
            }
        }
    }
    if (bottom == 0)
        return {};
    bottom = rows;
    right = columns;
    if (static_cast<std::size_t>(bottom - top) * (right - left) > MaxWorksheetCells)
        throw ImportError("The worksheet is too large to import: " + m_file);

    std::set<std::pair<unsigned, unsigned>> noValue;
    if (m_sheetOffset[index] >= 0)
        noValue = BooleanAndErrorCells(m_file, static_cast<std::uint32_t>(m_sheetOffset[index]));

    ImportRows result(bottom - top, std::vector<std::string>(right - left));
    for (unsigned r = top; r < bottom; ++r) {
        std::vector<std::string>& row = result[r - top];
        for (unsigned c = left; c < right; ++c) {
            if (!cellAt(r, c, value) || noValue.count({r, c}) != 0)
                continue;
            switch (value.type) {
            case FREEXL_CELL_INT:
                row[c - left] = NumberCellText(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                row[c - left] = NumberCellText(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                row[c - left] = value.value.text_value ? value.value.text_value : "";
                break;
            default:
                break;
            }
        }
    }
    return result;
}

} // namespace corvane::db
