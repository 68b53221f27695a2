// Damaged and crafted workbooks, read through the real readers: each gives its rows or a clear error,
// never a crash, an endless run or gigabytes of memory. The files are in tests/data (written by
// make_damaged_workbooks.py), and the fuzz smoke run reads them too.

#include "db/import/CellText.h"
#include "db/import/ImportTable.h"
#include "db/import/XlsxSharedStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace corvane::db;

namespace {

struct DamagedCase {
    const char* name;
    const char* file;
    const char* sheet;
    ImportRows rows;   ///< what the sheet gives, when it reads
    const char* error; ///< part of the message when it must not read, else nullptr
};

/// The active sheet of import-workbook-second-sheet-active.xls, as the .xls reader gives it.
ImportRows SampleXlsRows(const std::string& joined) {
    return {
        {"Name", "Score", "Flag", "Joined"},
        {"Müller, Anna", "4", "", joined},
        {"山田 太郎", "12", "", ""},
        {"", "", "", ""},
        {"last", "0", "", ""},
    };
}

const std::vector<DamagedCase>& DamagedCases() {
    static const std::vector<DamagedCase> cases = {
        // The directory entry's name is intact; only its length is wrong. FreeXL read 65535 bytes off
        // its stack; our reader takes the name from its field and hands FreeXL a container of its own.
        {"XlsDirectoryNameLengthPastItsField", "xls-directory-entry-name-length-65535.xls", "データ",
         SampleXlsRows("2024-01-01"), nullptr},
        // FreeXL counted to a date day by day; a date past the year 9999 now gives nothing at once.
        {"XlsDateTwoBillionDaysOn", "xls-date-cell-two-billion-days.xls", "データ", SampleXlsRows(""),
         nullptr},
        // The row counter overflowed after a row numbered 2^63-1; rows past the last possible one are
        // passed over.
        {"XlsxRowNumberAtTheLongLimit",
         "xlsx-row-number-2-63-then-unnumbered-row.xlsx",
         "Data",
         {{"first"}},
         nullptr},
        // 600 copies of a 1 MB shared string: the sheet's text limit stops it.
        {"XlsxOneSharedStringInManyCells",
         "xlsx-one-shared-string-in-600-cells.xlsx",
         "Data",
         {},
         "MiB of text"},
        {"XlsxSharedStringLongerThanACell",
         "xlsx-shared-string-longer-than-a-cell.xlsx",
         "Data",
         {},
         "a shared string holds more text than a cell can"},
    };
    return cases;
}

/// Names the case in test output.
void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

class ImportDamagedFileTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(ImportDamagedFileTest, ReadsOrGivesAClearError) {
    const DamagedCase& c = GetParam();
    const auto file = std::filesystem::path(CORVANE_TEST_DATA) / c.file;
    const Workbook book = ListWorksheets(file);
    ASSERT_NE(std::find(book.sheetNames.begin(), book.sheetNames.end(), c.sheet), book.sheetNames.end());
    if (!c.error) {
        EXPECT_EQ(ReadWorksheet(file, c.sheet), c.rows);
        return;
    }
    try {
        (void)ReadWorksheet(file, c.sheet);
        ADD_FAILURE() << "read without an error";
    } catch (const ImportError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImportDamagedFileTest, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XlsxSharedStringsTest, StopAtTheirLimitWithoutHoldingADocument) {
    // Each string costs its text and four bytes: 100 strings of 10 characters take 1400 bytes.
    const std::string item = "<si><t>0123456789</t></si>";
    XlsxSharedStrings within(1400);
    within.feed("<sst>");
    for (int i = 0; i < 100; ++i)
        within.feed(item);
    ASSERT_EQ(within.size(), 100u);
    EXPECT_EQ(within.at(99), "0123456789");

    XlsxSharedStrings beyond(1399);
    beyond.feed("<sst>");
    try {
        for (int i = 0; i < 100; ++i)
            beyond.feed(item);
        ADD_FAILURE() << "no error past the limit";
    } catch (const ImportError& e) {
        EXPECT_NE(std::string(e.what()).find("shared strings take more than"), std::string::npos) << e.what();
    }
}

} // namespace
