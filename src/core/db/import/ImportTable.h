#pragma once
// Reading of import files: delimited text files (comma or tab) and spreadsheet worksheets (.xls, .xlsx).
// Every reader returns the cells as UTF-8 text, row by row.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

/// Rows of cells as read from an import file, UTF-8.
using ImportRows = std::vector<std::vector<std::string>>;

/// The cell separator of a delimited text file.
enum class Delimiter { Comma, Tab };

/// An import file that cannot be read; what() is a message for the user.
class ImportError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Reads a delimited text file. `fallbackCodePage` is the Windows code page used for text that has no BOM
/// and is not valid UTF-8. Throws ImportError when the file cannot be read.
[[nodiscard]] ImportRows ReadDelimitedFile(const std::filesystem::path& file, Delimiter delimiter,
                                           int fallbackCodePage);

/// Splits UTF-8 text into rows and cells (the cell rules alone, no charset handling).
/// The same reading in pieces of about 1 MiB: after each piece `take` gets the rows completed so far and
/// may move them out (it clears what it took); reading stops early when it returns false (then the result
/// is false). Throws ImportError like ReadDelimitedFile.
bool ReadDelimitedFileInPieces(const std::filesystem::path& file, Delimiter delimiter, int fallbackCodePage,
                               const std::function<bool(ImportRows&)>& take);
[[nodiscard]] ImportRows ParseDelimitedText(std::string_view utf8Text, Delimiter delimiter);

/// The worksheets of a workbook by name, with the one that was active when it was saved.
struct Workbook {
    std::vector<std::string> sheetNames;
    int activeSheet = 0;
};

/// Whether `file` is read as a workbook: its extension is .xls or .xlsx (in any letter case); any other
/// file is read as delimited text.
[[nodiscard]] bool IsSpreadsheetFile(const std::filesystem::path& file);

/// Lists the worksheets of an .xls or .xlsx file. Throws ImportError when the file cannot be read.
[[nodiscard]] Workbook ListWorksheets(const std::filesystem::path& file);

/// Reads the used range of worksheet `sheetName` of an .xls or .xlsx file. Throws ImportError when the
/// file or the sheet cannot be read.
[[nodiscard]] ImportRows ReadWorksheet(const std::filesystem::path& file, const std::string& sheetName);

} // namespace corvane::db
