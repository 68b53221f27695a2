#pragma once
// What the records of an .xls workbook stream (BIFF5 and BIFF8) tell beyond the cell values FreeXL
// reports: the tabs, the number formats, and which cells of a sheet hold a boolean, an error or a date.
// Every record is checked against the stream's end and its own length, so any bytes can be given.

#include "db/import/CellText.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane::db {

/// The tabs of a workbook as its globals describe them.
struct WorkbookTabs {
    unsigned selected = 0;              ///< the tab that was active when the file was saved
    std::vector<bool> isWorksheet;      ///< per tab: a worksheet (not a chart or macro sheet)
    std::vector<std::uint32_t> offsets; ///< per tab: where its records start in the workbook stream
};

/// The WINDOW1 and BOUNDSHEET records of the globals; empty when there are none.
[[nodiscard]] WorkbookTabs ReadWorkbookTabs(const std::string& stream);

/// How the globals format numbers.
struct NumberFormats {
    std::vector<DateKind> cellFormats; ///< per cell format (XF record, in order): what it shows of a date
    bool date1904 = false;             ///< the 1904 date system
};

/// The FORMAT, XF and DATEMODE records of the globals.
[[nodiscard]] NumberFormats ReadNumberFormats(const std::string& stream);

/// `stream` with the number format of every cell format set to General. Nothing moves, so every offset
/// into the stream stays valid. FreeXL turns date-formatted numbers into dates one day at a time, which
/// takes seconds for a single date far in the future: given this stream it reports plain numbers instead,
/// and the dates are made with DateCellText.
[[nodiscard]] std::string WithGeneralNumberFormats(std::string stream);

/// A sheet's cells that need more than the value FreeXL reports, by (row, column), 0-based.
struct SheetCellKinds {
    std::set<std::pair<unsigned, unsigned>> noValue;         ///< booleans and errors (FreeXL: numbers)
    std::map<std::pair<unsigned, unsigned>, DateKind> dates; ///< numbers whose format shows a date or time
};

/// The cell records of the sheet whose records start at `offset` (a BOUNDSHEET offset), with `formats`.
[[nodiscard]] SheetCellKinds ReadSheetCellKinds(const std::string& stream, std::uint32_t offset,
                                                const NumberFormats& formats);

} // namespace corvane::db
