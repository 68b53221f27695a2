#pragma once
// An .xlsx workbook read for import: its worksheets and the cells of one of them.

#include "db/import/CellText.h"
#include "db/import/ImportTable.h"
#include "db/import/XlsxPackage.h"
#include "db/import/XlsxSharedStrings.h"
#include "db/import/XlsxSheetReader.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::db {

/// Reads the worksheet list of an .xlsx file at construction and one worksheet's used range on request.
/// Chart and dialog sheets are not listed. Throws ImportError when the file is not a readable workbook.
class XlsxWorkbook {
public:
    explicit XlsxWorkbook(const std::filesystem::path& file);

    /// The worksheet names in workbook order and the one that was active when the file was saved.
    [[nodiscard]] const Workbook& workbook() const { return m_workbook; }

    /// The used range of worksheet `sheetName`, one row per sheet row, every row as wide as the range:
    /// text as it is, numbers without decimals, date-formatted numbers as date texts, everything else
    /// empty. Throws ImportError for an unknown sheet name, a damaged sheet, or one that would give more
    /// than MaxWorksheetCells cells or MaxWorksheetTextBytes of text.
    [[nodiscard]] ImportRows readSheet(const std::string& sheetName) const;

private:
    [[nodiscard]] XlsxSharedStrings readSharedStrings() const;
    [[nodiscard]] std::vector<DateKind> readCellFormats() const;
    /// The text of `cell` as the import table holds it.
    void fillCell(const XlsxSheetReader::Cell& cell, const XlsxSharedStrings& strings,
                  const std::vector<DateKind>& formats, std::string& target) const;

    XlsxPackage m_package;
    std::string m_file;
    Workbook m_workbook;
    std::vector<std::string> m_sheetParts; ///< part name of each listed worksheet
    std::string m_sharedStringsPart;
    std::string m_stylesPart;
    bool m_date1904 = false;
};

} // namespace corvane::db
