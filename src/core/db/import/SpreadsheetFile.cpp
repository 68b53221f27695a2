// Worksheet access for import: picks the reader by the file's content, so a workbook saved with the
// other extension still reads.

#include "db/import/ImportTable.h"
#include "db/import/XlsWorkbook.h"
#include "db/import/XlsxWorkbook.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace corvane::db {

namespace {

enum class SpreadsheetKind { Xls, Xlsx };

// Chooses the reader from the first eight bytes, not the extension: a matching four-byte signature
// gives Xlsx, a full eight-byte match gives Xls, and anything else throws ImportError, including a
// file shorter than four bytes.
SpreadsheetKind KindOf(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        throw ImportError("Couldn't open source file: " + file.string() + " (" + std::strerror(errno) + ")");
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0)
        return SpreadsheetKind::Xlsx;
    if (got == 8 && std::memcmp(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
        return SpreadsheetKind::Xls;
    throw ImportError("The file is not an Excel workbook: " + file.string());
}

} // namespace

// Goes by the extension alone, ignoring case, so "Book.XLSX" counts; a file with such an extension
// but other content is only rejected later, when KindOf throws.
bool IsSpreadsheetFile(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    return strcasecmp(ext.c_str(), ".xls") == 0 || strcasecmp(ext.c_str(), ".xlsx") == 0;
}

// KindOf opens the file to choose the reader, and the reader's constructor then reads it again;
// each call builds and drops its own reader.
Workbook ListWorksheets(const std::filesystem::path& file) {
    if (KindOf(file) == SpreadsheetKind::Xlsx)
        return XlsxWorkbook(file).workbook();
    return XlsWorkbook(file).workbook();
}

ImportRows ReadWorksheet(const std::filesystem::path& file, const std::string& sheetName) {
    if (KindOf(file) == SpreadsheetKind::Xlsx)
        return XlsxWorkbook(file).readSheet(sheetName);
    return XlsWorkbook(file).readSheet(sheetName);
}

} // namespace corvane::db
