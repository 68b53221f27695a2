#pragma once
// An import straight from a delimited text file into the database, row by row as the file is read, for
// callers that need no preview (corvane-cli): memory stays small however large the file is.

#include "db/ImportWriter.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::db {

/// How a streamed import reads and arranges its file.
struct StreamImportOptions {
    Delimiter delimiter = Delimiter::Comma;
    int fallbackCodePage = 1252; ///< for text without byte-order mark that is not UTF-8
    bool firstRowIsHeader = false;
    int autoGroupField = 0; ///< 1 to 20, 0 = no automatic grouping
    std::int64_t recordLimit = MaxViewRecords;
    /// Called once with the file's first row; gives the layout, or nothing with `error` set to refuse
    /// the file before anything is inserted.
    std::function<std::optional<ImportLayout>(const std::vector<std::string>& firstRow, std::string& error)>
        chooseLayout;
    /// Asked before each piece of the file (about 1 MiB) is inserted: true stops the import, and nothing
    /// is added.
    std::function<bool()> stopRequested;
};

/// What a streamed import did.
struct StreamImportResult {
    ImportResult result;                        ///< result.error also holds read and layout failures
    std::array<std::string, FieldCount> header; ///< the column names above the fields (see ImportHeader)
    std::vector<int> trimmedFields;             ///< 1-based fields in which a cell was cut, ascending
    bool limitReached = false;                  ///< rows beyond the record limit were not imported
    bool readFailed = false;                    ///< the file could not be read or holds no rows
    bool stopped = false;                       ///< stopRequested ended it: nothing was added
};

/// Reads `file` as ReadDelimitedFile does (byte-order mark, else UTF-8 when valid, else the code page)
/// and inserts its rows through an ImportWriter as they are read, with the cut to StringSize and the
/// record limit of PrepareImport. Either every row is added or none.
[[nodiscard]] StreamImportResult ImportDelimitedFile(TDbData& data, const std::filesystem::path& file,
                                                     const StreamImportOptions& options);

} // namespace corvane::db
