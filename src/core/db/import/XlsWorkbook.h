#pragma once
// An .xls (BIFF) workbook read for import through FreeXL.

#include "db/import/BiffRecords.h"
#include "db/import/ImportTable.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::db {

/// Reads the worksheet list of an .xls file at construction and one worksheet's used range on request.
/// Owns the FreeXL handle. Throws ImportError when the file is not a readable workbook.
class XlsWorkbook {
public:
    explicit XlsWorkbook(const std::filesystem::path& file);
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook&) = delete;
    XlsWorkbook& operator=(const XlsWorkbook&) = delete;

    /// The worksheet names in workbook order and the one that was active when the file was saved.
    [[nodiscard]] const Workbook& workbook() const { return m_workbook; }

    /// The used range of worksheet `sheetName`: text as it is, numbers without decimals, date-formatted
    /// numbers as date texts (see DateCellText), everything else empty. Throws ImportError for an unknown
    /// sheet name.
    [[nodiscard]] ImportRows readSheet(const std::string& sheetName) const;

private:
    const void* m_handle = nullptr;
    std::string m_file;
    std::string m_stream; ///< the workbook stream, for what FreeXL does not report
    NumberFormats m_formats;
    Workbook m_workbook;
    std::vector<unsigned short> m_sheetIndex; ///< FreeXL's index of each listed worksheet
    std::vector<std::int64_t> m_sheetOffset;  ///< where its records start in the workbook stream; -1 unknown
};

} // namespace corvane::db
