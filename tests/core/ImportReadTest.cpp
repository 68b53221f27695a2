// Reading of import files: delimited text in its encodings and cell rules, .xlsx and .xls worksheets.

#include "db/import/CellText.h"
#include "db/import/DelimitedParser.h"
#include "db/import/ImportTable.h"
#include "db/import/XlsxSheetReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

using namespace corvane::db;

namespace {

using Row = std::vector<std::string>;

// Each test gets its own temporary folder, removed in TearDown.
class ImportReadTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        // A random number in the folder name keeps tests that run at the same time from sharing a
        // folder.
        dir = std::filesystem::temp_directory_path() /
              ("corvane-import-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Written in binary mode, so byte-order marks, CR bytes and invalid sequences reach the file
    // exactly.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    /// Runs a Python script with Debian's interpreter (which has openpyxl); the first argument is `dir`.
    void runPython(const std::string& script) {
        const auto path = write("make.py", script);
        const std::string command = "/usr/bin/python3 '" + path.string() + "' '" + dir.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

/// `utf8` converted by iconv to `charset`.
std::string Encode(const std::string& utf8, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    // The buffer allows four output bytes per input byte plus 16 spare. After conversion, the
    // unused tail is cut off.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // A failed conversion is reported as a test failure, but whatever was converted is still
    // returned.
    EXPECT_NE(rc, static_cast<size_t>(-1)) << charset;
    out.resize(out.size() - outLeft);
    return out;
}

struct CellCase {
    const char* name;
    std::string text;
    Delimiter delimiter;
    ImportRows expected;
};

// These cases set the cell rules. A quote opens quoting only at the start of a cell: in " \"x,y\""
// the leading space makes the quote literal, so the comma splits it into " \"x" and "y\"". Text
// after a closing quote is added to the cell. LF, CR and CRLF all end a line, and an empty line
// gives no row. A line of whitespace is a row, and an unclosed quote runs to the end of the text.
const std::vector<CellCase>& CellCases() {
    static const std::vector<CellCase> cases = {
        {"QuotedCellKeepsDelimiter",
         "\"Smith, John\",john@example.com,\"42\"",
         Delimiter::Comma,
         {{"Smith, John", "john@example.com", "42"}}},
        {"DoubledQuoteIsOneQuote",
         "\"say \"\"hi\"\"\",b\n\"\"\"\"",
         Delimiter::Comma,
         {{"say \"hi\"", "b"}, {"\""}}},
        {"LineBreaksInsideQuotes",
         "\"l1\r\nl2\nl3\",b\r\nc",
         Delimiter::Comma,
         {{"l1\r\nl2\nl3", "b"}, {"c"}}},
        {"UnquotedCellKeepsQuotes",
         "a\"b\"c,5 \"inch\", \"x,y\"",
         Delimiter::Comma,
         {{"a\"b\"c", "5 \"inch\"", " \"x", "y\""}}},
        {"TextAfterClosingQuoteKept", "\"ab\"cd,\"\"e", Delimiter::Comma, {{"abcd", "e"}}},
        {"BlankLinesGiveNoRows",
         "\r\na\r\n\r\nb\n\n\nc\r\rd\r\n",
         Delimiter::Comma,
         {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"EmptyCellsKept", ",a,\n,\n\"\"", Delimiter::Comma, {{"", "a", ""}, {"", ""}, {""}}},
        {"TabSplitsOnlyAtTabs", "a,b\t\"c\td\"\te\n", Delimiter::Tab, {{"a,b", "c\td", "e"}}},
        {"UnclosedQuoteRunsToEnd", "x,\"abc,def\nghi", Delimiter::Comma, {{"x", "abc,def\nghi"}}},
        {"WhitespaceLineIsARow", " \n\t", Delimiter::Comma, {{" "}, {"\t"}}},
        {"NothingGivesNoRows", "\r\n\n", Delimiter::Comma, {}},
    };
    return cases;
}

TEST_F(ImportReadTest, CellRules) {
    for (const CellCase& c : CellCases())
        EXPECT_EQ(ParseDelimitedText(c.text, c.delimiter), c.expected) << c.name;
}

// The parser keeps its state between feed calls. Every split point, from 0 to the full length with
// empty pieces at the ends, and a byte-by-byte feed must give the same rows as one parse. finish
// flushes the last row.
TEST_F(ImportReadTest, PiecesSplitAnywhereGiveTheSameRows) {
    for (const CellCase& c : CellCases()) {
        for (size_t cut = 0; cut <= c.text.size(); ++cut) {
            DelimitedParser parser(c.delimiter);
            parser.feed(std::string_view(c.text).substr(0, cut));
            parser.feed(std::string_view(c.text).substr(cut));
            parser.finish();
            EXPECT_EQ(parser.rows(), c.expected) << c.name << " cut at " << cut;
        }
        DelimitedParser bytewise(c.delimiter);
        for (const char ch : c.text)
            bytewise.feed(std::string_view(&ch, 1));
        bytewise.finish();
        EXPECT_EQ(bytewise.rows(), c.expected) << c.name << " byte by byte";
    }
}

// The cases show the rules. A byte-order mark decides the encoding. Without one, valid UTF-8 is
// read as UTF-8, other text in the given code page, and code page 0 as 1252. Bytes that cannot be
// decoded become U+FFFD, even after a BOM that overrides the code page. A UTF-16 text with a
// dangling last byte gives one replacement character, and a file that is only a BOM gives no rows.
TEST_F(ImportReadTest, FileEncodings) {
    const ImportRows names = {{"José", "山田"}, {"Zoë", "表示"}};
    const std::string utf8 = "José,山田\r\nZoë,表示\r\n";
    const std::string utf8Bom = "\xEF\xBB\xBF";
    const std::string replacement = "\xEF\xBF\xBD"; // what an invalid byte becomes
    struct Case {
        const char* name;
        std::string bytes;
        int codePage;
        ImportRows expected;
    };
    const std::vector<Case> cases = {
        {"Utf8Bom", utf8Bom + utf8, 1252, names},
        {"Utf8WithoutBom", utf8, 1252, names},
        {"Utf16LeBom", "\xFF\xFE" + Encode(utf8, "UTF-16LE"), 1252, names},
        {"Utf16BeBom", "\xFE\xFF" + Encode(utf8, "UTF-16BE"), 1252, names},
        {"Utf7Bom", "+/v8-Jos+AOk,Zo+AOs-\r\n", 1252, {{"José", "Zoë"}}},
        {"Cp1252WithoutBom", "Jos\xE9,Zo\xEB\n", 1252, {{"José", "Zoë"}}},
        {"Cp932WithoutBom", "\x8E\x52\x93\x63,\x95\x5C\x8E\xA6\n", 932, {{"山田", "表示"}}},
        {"UnknownCodePageReadsAs1252", "Jos\xE9\n", 0, {{"José"}}},
        {"InvalidBytesAfterUtf8Bom",
         utf8Bom + "a" + "\xFF" + "b,\xC3\n",
         932,
         {{"a" + replacement + "b", replacement}}},
        {"OddByteAfterUtf16Bom", "\xFF\xFE" + std::string("a\0,\0b", 5), 1252, {{"a", replacement}}},
        {"OnlyABom", utf8Bom, 1252, {}},
        {"EmptyFile", "", 1252, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadDelimitedFile(write(c.name, c.bytes), Delimiter::Comma, c.codePage), c.expected)
            << c.name;
}

// Each line holds three- and four-byte UTF-8 characters and a quoted CRLF. 60000 lines make more
// than 2 MiB, which the size assertion checks, so characters and quotes land across the reader's
// piece borders.
TEST_F(ImportReadTest, LargeFilesReadAcrossPieceBoundaries) {
    // Several pieces of the reader, with characters and quoted line breaks lying across their borders.
    ImportRows expected;
    std::string utf8;
    for (int i = 0; i < 60000; ++i) {
        const std::string name = "山田表示" + std::to_string(i);
        expected.push_back({name, "a\r\nb", "aéé😀"});
        utf8 += name + ",\"a\r\nb\",aéé😀\r\n";
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {{"Utf8", utf8}, {"Utf16", "\xFF\xFE" + Encode(utf8, "UTF-16LE")}};
    for (const Case& c : cases) {
        ASSERT_GT(c.bytes.size(), 2u << 20) << c.name;
        const ImportRows rows = ReadDelimitedFile(write(c.name, c.bytes), Delimiter::Comma, 932);
        // EXPECT_TRUE on the comparison keeps a failure from printing tens of thousands of rows;
        // only the count is shown.
        EXPECT_TRUE(rows == expected) << c.name << ": " << rows.size() << " rows";
    }
    // Shift_JIS has no emoji: a text of Japanese and ASCII only, with double-byte characters whose second
    // byte looks like ASCII ("表" is 95 5C).
    ImportRows japanese;
    std::string sjisText;
    for (int i = 0; i < 150000; ++i) {
        japanese.push_back({"表示", "山田" + std::to_string(i)});
        sjisText += "表示,山田" + std::to_string(i) + "\n";
    }
    // Code page 932 applies here because the CP932 text has no byte-order mark.
    const ImportRows rows =
        ReadDelimitedFile(write("sjis", Encode(sjisText, "CP932")), Delimiter::Comma, 932);
    EXPECT_TRUE(rows == japanese) << rows.size() << " rows";
}

// Each case must throw ImportError and not return rows or crash: a missing file, a folder, plain
// text named .xlsx, a missing .xls, two cut-short files, and a sheet name the workbook lacks. The
// .xlsx case shows that the content, not the extension, must pass.
TEST_F(ImportReadTest, ReadErrors) {
    EXPECT_THROW((void)ReadDelimitedFile(dir / "missing.csv", Delimiter::Comma, 1252), ImportError);
    EXPECT_THROW((void)ReadDelimitedFile(dir, Delimiter::Comma, 1252), ImportError);
    const auto text = write("notes.xlsx", "just text");
    EXPECT_THROW((void)ListWorksheets(text), ImportError);
    EXPECT_THROW((void)ListWorksheets(dir / "missing.xls"), ImportError);
    const auto fakeZip = write("broken.xlsx", std::string("PK\x03\x04", 4) + "rest");
    EXPECT_THROW((void)ListWorksheets(fakeZip), ImportError);
    const auto fakeXls =
        write("broken.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'x'));
    EXPECT_THROW((void)ListWorksheets(fakeXls), ImportError);
    const auto xls = std::filesystem::path(CORVANE_TEST_DATA) / "import-workbook-second-sheet-active.xls";
    EXPECT_THROW((void)ReadWorksheet(xls, "No such sheet"), ImportError);
}

// The expected rows show how cells become text. Numbers are rounded half to even with no sign on
// zero: 3.7 gives 4, 2.5 gives 2 and -0.25 gives 0. Dates and date-times are written as ISO text.
// The boolean cell, the "#N/A" cell and the formula with no stored value give empty text. The
// empty row stays as a row of empty cells, and every row is padded to the widest.
TEST_F(ImportReadTest, XlsxWrittenBySpreadsheetLibrary) {
    runPython(R"(
import datetime, sys, openpyxl
wb = openpyxl.Workbook()
intro = wb.active
intro.title = "Intro"
intro["B3"] = "intro"
data = wb.create_sheet("Kunden データ")
data.append(["Name", "Score", "Flag", "Joined", "Note"])
data.append(["Müller, Anna", 3.7, True, datetime.date(2024, 1, 1), "#N/A"])
data.append(["山田 太郎", 12, None, datetime.datetime(2024, 2, 29, 13, 45, 10), "  spaced  "])
data.append([])
data.append([None, -0.25, 1234567890123, 2.5, "=1+2"])
wb.create_sheet("Empty")
wb.active = 1
wb.save(sys.argv[1] + "/book.xlsx")
)");
    const auto file = dir / "book.xlsx";
    const Workbook book = ListWorksheets(file);
    EXPECT_EQ(book.sheetNames, (std::vector<std::string>{"Intro", "Kunden データ", "Empty"}));
    EXPECT_EQ(book.activeSheet, 1);

    const ImportRows expected = {
        {"Name", "Score", "Flag", "Joined", "Note"},
        {"Müller, Anna", "4", "", "2024-01-01", ""},
        {"山田 太郎", "12", "", "2024-02-29 13:45:10", "  spaced  "},
        {"", "", "", "", ""},
        {"", "0", "1234567890123", "2", ""},
    };
    EXPECT_EQ(ReadWorksheet(file, "Kunden データ"), expected);
    // Intro's only cell is B3, and the result is the single cell intro, so rows and columns before
    // the used range are dropped.
    EXPECT_EQ(ReadWorksheet(file, "Intro"), (ImportRows{{"intro"}})); // the used range starts at B3
    EXPECT_EQ(ReadWorksheet(file, "Empty"), ImportRows{});
}

// The chartsheet is left out of the sheet list. activeTab 2 counts it, pointing at Second, which
// is index 1 once the chart tab is dropped.
TEST_F(ImportReadTest, XlsxPartsWrittenByOtherTools) {
    // Rich-text runs, phonetic readings, inline strings, escaped characters, cells without references,
    // a chart tab before the worksheets, an absolute part name and no dimension element.
    runPython(R"(
import sys, zipfile
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
z = zipfile.ZipFile(sys.argv[1] + "/tools.xlsx", "w")
z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
  '<Relationship Id="r1" Type="' + R + '/officeDocument" Target="xl/workbook.xml"/></Relationships>')
z.writestr("xl/workbook.xml", '<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
  'xmlns:r="' + R + '"><x:bookViews><x:workbookView activeTab="2"/></x:bookViews><x:sheets>'
  '<x:sheet name="Chart1" sheetId="3" r:id="c"/><x:sheet name="Data" sheetId="1" r:id="a"/>'
  '<x:sheet name="Second" sheetId="2" r:id="b"/></x:sheets></x:workbook>')
z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
  '<Relationship Id="a" Type="' + R + '/worksheet" Target="/xl/worksheets/data.xml"/>'
  '<Relationship Id="b" Type="' + R + '/worksheet" Target="worksheets/../worksheets/second.xml"/>'
  '<Relationship Id="c" Type="' + R + '/chartsheet" Target="chartsheets/c.xml"/>'
  '<Relationship Id="s" Type="' + R + '/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
z.writestr("xl/sharedStrings.xml", '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
  '<si><r><t xml:space="preserve">Hello </t></r><r><rPr><b/></rPr><t>World</t></r></si>'
  '<si><t>山田</t><rPh sb="0" eb="2"><t>ヤマダ</t></rPh><phoneticPr fontId="1"/></si>'
  '<si><t xml:space="preserve">  </t></si><si><t>a_x000D_b_x005F_x0041_</t></si></sst>')
z.writestr("xl/worksheets/data.xml", '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
  '<sheetData><row r="2"><c r="C2" t="s"><v>0</v></c><c t="s"><v>1</v></c></row>'
  '<row><c r="C3" t="inlineStr"><is><t>inline</t></is></c><c r="D3" t="s"><v>2</v></c></row>'
  '<row r="4"><c r="C4" t="s"><v>3</v></c><c r="D4" t="str"><f>A1</f><v>formula text</v></c>'
  '<c r="E4" t="b"><v>1</v></c><c r="F4" t="e"><v>#DIV/0!</v></c><c r="G4" t="s"><v>99</v></c></row>'
  '<row r="5"><c r="F5" s="0"/></row></sheetData></worksheet>')
z.writestr("xl/worksheets/second.xml", '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
  '<dimension ref="A1:Z100"/><sheetData><row r="1"><c r="A1"><v>1E3</v></c></row></sheetData></worksheet>')
z.close()
)");
    const auto file = dir / "tools.xlsx";
    const Workbook book = ListWorksheets(file);
    EXPECT_EQ(book.sheetNames, (std::vector<std::string>{"Data", "Second"}));
    EXPECT_EQ(book.activeSheet, 1);
    // Rows start at row 2 and column C, the first used cell. A cell without a reference takes the
    // next column. Rich-text runs join, phonetic readings are dropped and a two-space string is
    // kept. _x000D_ becomes CR, while _x005F_ escapes the underscore, so _x0041_ stays literal. A
    // str formula keeps its stored text. The boolean cell, the error cell and shared string index
    // 99, past the four strings, give empty text. Row 5 holds only an empty styled cell and gives
    // an empty row.
    const ImportRows expected = {
        {"Hello World", "山田", "", "", ""},
        {"inline", "  ", "", "", ""},
        {"a\rb_x0041_", "formula text", "", "", ""},
        {"", "", "", "", ""},
    };
    EXPECT_EQ(ReadWorksheet(file, "Data"), expected);
    // Only A1 is read, whatever the dimension element claims, and 1E3 is written as 1000.
    EXPECT_EQ(ReadWorksheet(file, "Second"), (ImportRows{{"1000"}}));
}

TEST_F(ImportReadTest, CellValueTexts) {
    // The last number is 1e300 squared, which overflows to infinity and gives empty text.
    struct NumberCase {
        double value;
        const char* text;
    };
    // Numbers lose their decimals as "%1.0f" writes them (halves to even), without a sign on zero.
    for (const NumberCase& c : std::vector<NumberCase>{{12, "12"},
                                                       {3.7, "4"},
                                                       {2.5, "2"},
                                                       {-3.5, "-4"},
                                                       {-0.25, "0"},
                                                       {1234567890123.0, "1234567890123"},
                                                       {1e300 * 1e300, ""}})
        EXPECT_EQ(NumberCellText(c.value), c.text) << c.value;

    struct FormatCase {
        const char* code;
        DateKind kind;
    };
    // Letters inside quotes or brackets do not count, so the d in "days" and in [Red] leave that
    // code a plain number. Next to ss, mm is read as minutes, so mm:ss is a time.
    for (const FormatCase& c : std::vector<FormatCase>{{"General", DateKind::None},
                                                       {"0.00E+00", DateKind::None},
                                                       {"#,##0 \"days\";[Red]-0", DateKind::None},
                                                       {"yyyy-mm-dd", DateKind::Date},
                                                       {"[$-411]ggge\"年\"m\"月\"d\"日\"", DateKind::Date},
                                                       {"mmm-yy", DateKind::Date},
                                                       {"h:mm AM/PM", DateKind::Time},
                                                       {"mm:ss", DateKind::Time},
                                                       {"[h]:mm", DateKind::Time},
                                                       {"m/d/yy h:mm", DateKind::DateTime}})
        EXPECT_EQ(DateKindOfFormatCode(c.code), c.kind) << c.code;
    EXPECT_EQ(DateKindOfBuiltInFormat(14), DateKind::Date);
    EXPECT_EQ(DateKindOfBuiltInFormat(22), DateKind::DateTime);
    EXPECT_EQ(DateKindOfBuiltInFormat(2), DateKind::None);

    struct DateCase {
        double serial;
        DateKind kind;
        bool date1904;
        const char* text;
    };
    // Serials count days from 1900 and keep a 29 February 1900, so 60 is that day and 61 is 1
    // March. The fraction is the time of day: .75 of 45292 gives 18:00:00. In the 1904 system,
    // serial 0 is 1 January 1904, and a negative serial gives empty text.
    for (const DateCase& c :
         std::vector<DateCase>{{1, DateKind::Date, false, "1900-01-01"},
                               {60, DateKind::Date, false, "1900-02-29"},
                               {61, DateKind::Date, false, "1900-03-01"},
                               {45292.75, DateKind::DateTime, false, "2024-01-01 18:00:00"},
                               {0.5, DateKind::Time, false, "12:00:00"},
                               {0, DateKind::Date, true, "1904-01-01"},
                               {-1, DateKind::Date, false, ""}})
        EXPECT_EQ(DateCellText(c.serial, c.kind, c.date1904), c.text) << c.serial;
}

TEST_F(ImportReadTest, SheetXmlSplitAnywhere) {
    // The worksheet reader gets the part in pieces: tags, entities and CDATA may be cut anywhere.
    const std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"v\">]><x:worksheet xmlns:x=\"urn:x\"><x:sheetData>"
        "<!-- <c r=\"Z9\"><v>1</v></c> --><x:row r=\"1\" x:note='a>b'><x:c r=\"A1\" t=\"inlineStr\"><x:is>"
        "<x:r><x:t>A&amp;B &#x5C71;&#30000;</x:t></x:r><x:rPh><x:t>no</x:t></x:rPh></x:is></x:c>"
        "<x:c t=\"str\"><x:f>1&lt;2</x:f><x:v><![CDATA[<raw>]]>\r\n&unknown;</x:v></x:c><x:c "
        "s=\"3\"/></x:row>"
        "<x:row><x:c r=\"B2\"><x:v>2.5</x:v></x:c></x:row></x:sheetData><x:c r=\"A9\"><x:v>0</x:v></x:c>"
        "</x:worksheet>";
    using Cell = XlsxSheetReader::Cell;
    // Each entry reads row/column/type/style/value/inlineText, with row and column counted from 1
    // and style 0 when absent. The expected cells show the parsing rules. The comment, DOCTYPE and
    // phonetic text are skipped, and a quoted '>' stays inside its attribute. Entities and numeric
    // references are decoded, but an unknown entity stays as written. CDATA is taken literally and
    // CRLF becomes LF. The formula does not go into the value, and the cell after sheetData is
    // ignored.
    const std::vector<std::string> expected = {"1/1/inlineStr/0//A&B 山田", "1/2/str/0/<raw>\n&unknown;/",
                                               "1/3//3//", "2/2//0/2.5/"};
    auto describe = [](const Cell& c) {
        return std::to_string(c.row) + "/" + std::to_string(c.column) + "/" + c.type + "/" +
               std::to_string(c.style) + "/" + c.value + "/" + c.inlineText;
    };
    // No finish call is made: the reader reports each cell as soon as its end tag has been read.
    auto read = [&](size_t cut) {
        std::vector<std::string> cells;
        XlsxSheetReader reader([&](const Cell& c) { cells.push_back(describe(c)); });
        reader.feed(std::string_view(xml).substr(0, cut));
        reader.feed(std::string_view(xml).substr(cut));
        return cells;
    };
    // ASSERT stops at the first failing cut, so one fault does not print a failure for every later
    // position.
    for (size_t cut = 0; cut <= xml.size(); ++cut)
        ASSERT_EQ(read(cut), expected) << "cut at " << cut;

    // One byte at a time: a construct that spans many pieces is picked up where the last piece left it.
    std::vector<std::string> cells;
    XlsxSheetReader reader([&](const Cell& c) { cells.push_back(describe(c)); });
    for (const char byte : xml)
        reader.feed(std::string_view(&byte, 1));
    EXPECT_EQ(cells, expected);
}

// FreeXL reads the .xls file, and the sheet list and active sheet come out as for the .xlsx file.
// In the data rows, only the first row's Joined cell holds a date, and Flag stays empty.
TEST_F(ImportReadTest, XlsThroughFreeXL) {
    const auto file = std::filesystem::path(CORVANE_TEST_DATA) / "import-workbook-second-sheet-active.xls";
    const Workbook book = ListWorksheets(file);
    ASSERT_EQ(book.sheetNames, (std::vector<std::string>{"Intro", "データ", "Empty"}));
    EXPECT_EQ(book.activeSheet, 1);
    const ImportRows expected = {
        {"Name", "Score", "Flag", "Joined"},
        {"Müller, Anna", "4", "", "2024-01-01"},
        {"山田 太郎", "12", "", ""},
        {"", "", "", ""},
        {"last", "0", "", ""},
    };
    EXPECT_EQ(ReadWorksheet(file, "データ"), expected);
    EXPECT_EQ(ReadWorksheet(file, "Intro"), (ImportRows{{"intro"}}));
    EXPECT_EQ(ReadWorksheet(file, "Empty"), ImportRows{});
}

} // namespace
