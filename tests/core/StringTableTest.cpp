/*
 * Checks that LoadResString returns exact texts. A table of chosen ids covers blanks that must not
 * be trimmed, quotes, line breaks, kept misspellings, non-ASCII and numbers outside the table, and
 * a second test walks the whole block of default field captions. SCOPED_TRACE labels each row, so
 * one failing row does not hide the others.
 */
#include "app/StringTable.h"

#include <gtest/gtest.h>

#include <string>

using corvane::app::LoadResString;

namespace {

// name only labels a failure. text is compared byte for byte, and an empty text marks an id that
// must give an empty string.
struct StringRow {
    const char* name;
    int id;
    const char* text;
};

// Representative texts of every area, chosen where a careless copy would differ from what the program
// must show: leading and trailing blanks, double blanks, quotes, line breaks, misspellings, non-ASCII.
const StringRow kRows[] = {
    {"application name, lowest number", 128, "Corvane"},
    {"trailing blank", 469, "The field's set length is %d symbols. "},
    {"leading blank", 510, " Reading data"},
    {"quotes inside", 520, "The database \"%1%!\" has been set as the default!"},
    {"two quotation marks only", 234, "\"\""},
    {"double blank", 503, "Mail transmission resumed by  user."},
    {"misspelling kept", 596, "Mail address doesn not contain the @ mark."},
    {"line break", 620,
     "Single byte katakana are found!\nDo you want to change them to double-byte katakana?"},
    {"typographic apostrophes", 651,
     "e-mail wasn\u2019t sent because an allocated attachment wasn\u2019t found."},
    {"support address", 647, "Could not create database. Please contact Support at support@corvane.example"},
    {"SMTP error with reply placeholder", 257, "Unexpected SMTP Login response, Last Response: %1"},
    {"identifier-like SMTP error", 630, "IDS_KETRASMTP_UNEXPECTED_STARTTLS_RESPONSE"},
    {"character set", 547, "Arabic (WINDOWS)"},
    {"status text with trailing blank", 5006, "Transmitting mail. "},
    {"blank between waiting texts", 5010, " "},
    {"failure explanation", 5017, "SMPT server did not accept mail."},
    {"default caption of field 5", 2005, "field5"},
    {"default caption of the date", 2021, "Date"},
    {"menu text with accelerator", 32842, "Add Group\tShift+Ins"},
    {"highest number", 33003, "Text 3"},
    {"below the lowest number", 127, ""},
    {"gap between numbers", 131, ""},
    {"above the highest number", 33004, ""},
    {"zero", 0, ""},
    {"negative", -1, ""},
};

// Comparing a std::string with a const char* means trailing blanks count. The row with id 5010
// checks that a lone blank is not reduced to nothing.
TEST(StringTable, TextsAreExact) {
    for (const StringRow& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LoadResString(row.id), row.text);
    }
}

// Ids 2001 to 2024 form one run. For 2003 to 2020 the id minus 2000 gives the number, so field 7
// is id 2007 with "field7". 2021 is checked in the other test, and 2025, just past the run, must
// be empty.
TEST(StringTable, EveryDefaultFieldCaptionIsPresent) {
    EXPECT_EQ(LoadResString(2001), "Mail Address");
    EXPECT_EQ(LoadResString(2002), "Name");
    for (int field = 3; field <= 20; ++field)
        EXPECT_EQ(LoadResString(2000 + field), "field" + std::to_string(field));
    EXPECT_EQ(LoadResString(2022), "Text 1");
    EXPECT_EQ(LoadResString(2023), "Text 2");
    EXPECT_EQ(LoadResString(2024), "Text 3");
    EXPECT_EQ(LoadResString(2025), "");
}

} // namespace
