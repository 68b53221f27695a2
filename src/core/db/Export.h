#pragma once
// The database export: every record of the table as a comma- or tab-separated text file.

#include "db/TDbData.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::db {

/// Where an export goes: a ".txt" name (any letter case) keeps its name and uses the tab; every other
/// name gets the extension ".csv" and uses the comma.
struct ExportTarget {
    std::filesystem::path path;
    char delimiter = ',';
};
[[nodiscard]] ExportTarget ExportTargetFor(const std::filesystem::path& chosen);

/// `value` between double quotes, every double quote inside doubled, so that our import and spreadsheet
/// programs read the value back unchanged (delimiters and line breaks included).
[[nodiscard]] std::string ExportQuote(std::string_view value);

/// What ExportDatabase did.
struct ExportResult {
    std::filesystem::path path; ///< the file written (see ExportTargetFor)
    std::size_t records = 0;
    std::string error; ///< why nothing was written; empty on success

    [[nodiscard]] bool ok() const { return error.empty(); }
};

/// Writes every record of the table (no group, filter or display condition) to the file for `chosen`:
/// with `withHeader` (setting "DBExportItem") first the captions of fields 1 to 20, then per record the
/// 20 field values, each quoted by ExportQuote, joined by the delimiter, each line ended by a line feed.
/// The records are read as the main transaction sees them, unsaved edits included. The file is replaced
/// atomically: on failure an existing file is left as it was.
[[nodiscard]] ExportResult ExportDatabase(TDbData& data, const std::filesystem::path& chosen,
                                          bool withHeader);

} // namespace corvane::db
