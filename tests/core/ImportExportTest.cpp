// Import mapping and insertion, export, and deleting by the values of a file.
#include "DbFixture.h"

#include "db/Export.h"
#include "db/ImportMapping.h"
#include "db/ImportStream.h"
#include "db/ImportWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::db;

namespace {

// Binary mode keeps every carriage return as written, so the line-ending and header checks below
// see the file's exact bytes.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Adds two helpers on top of test::DbFixture. One reads the root view back as records. The other
// runs a whole import in one call: every column ticked, PrepareImport, then ImportWriter.
class ImportExportTest : public test::DbFixture {
protected:
    // Every record of the root view, in id order.
    std::vector<Record> records() {
        // Refresh first so the view includes records written by an import or read after a
        // reconnect.
        data->Refresh();
        std::vector<Record> all;
        for (int p = 0; p < data->View().count(); ++p)
            all.push_back(data->View().row(p));
        return all;
    }
    // PrepareImport gets the database's current captions, string size and record count, so cells
    // are cut and the record limit is applied as in a real import. autoGroupField names the field
    // whose value picks a group, as field 2 does in the grouping test; the other tests pass the
    // default 0.
    ImportResult importTable(ImportRows table, bool header = false, int autoGroupField = 0) {
        // Only the first row's width is ticked, so a wider later row has no ticks for its extra
        // cells. An empty table gives an empty tick list.
        std::vector<bool> all(table.empty() ? 0 : table.front().size(), true);
        PreparedImport prepared = PrepareImport(std::move(table), LayoutFromTicks(all), header,
                                                data->Captions(), data->StringSize(), data->CountRecords());
        return ImportWriter(*data).ImportRows(prepared, autoGroupField);
    }
};

} // namespace

// One record is committed first and takes id 1. The two imported rows then take ids 2 and 3, so
// firstId is 2. DbModified is still true after the import, even though the records turn out to be
// saved already.
TEST_F(ImportExportTest, ImportAddsCommittedRecordsAfterTheLargestId) {
    insert("old@x.jp");
    ASSERT_NO_THROW(data->DbCommit(false));
    ImportResult r = importTable({{"a@x.jp", "O'Brien"}, {"b@x.jp", "Bob"}});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.inserted, 2u);
    EXPECT_EQ(r.firstId, 2);
    EXPECT_TRUE(data->DbModified());

    // Durable without DbCommit: the main transaction is rolled back and the records are still there.
    data->DbDisconnect(false);
    ASSERT_TRUE(data->DbConnect());
    auto all = records();
    // The committed record and both imported ones come back. An imported record is stored with
    // sent 0 and selected 1, and the apostrophe in O'Brien is kept as written.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].id, 2);
    EXPECT_EQ(all[2].id, 3);
    EXPECT_EQ(all[1].fields[1], "O'Brien");
    EXPECT_EQ(all[1].sent, 0);
    EXPECT_EQ(all[1].selected, 1);
}

// Each case commits ids 1 and 2, then leaves one change unsaved. The import's firstId must land
// above every id that unsaved change still holds. The commit afterwards must succeed, so the
// unsaved change and the imported records never share an id.
TEST_F(ImportExportTest, ImportNeverCollidesWithUnsavedWork) {
    struct Case {
        const char* name;
        void (*unsaved)(TDbData&);
        int firstId;
    };
    const Case cases[] = {
        // An unsaved insert holds id 3; an unsaved delete still holds id 2 until it is saved.
        {"unsaved insert", [](TDbData& d) { d.InsertRecord({"c@x.jp"}); }, 4},
        {"unsaved delete of the last id", [](TDbData& d) { d.DeleteRecord(-1, 2, true); }, 3},
    };
    // Clearing the database first makes every case start from the same committed ids 1 and 2,
    // whichever case ran before.
    for (const auto& c : cases) {
        data->ClearDatabase();
        insert("a@x.jp");
        insert("b@x.jp");
        ASSERT_NO_THROW(data->DbCommit(false));
        // The unsaved change is made after the commit, so it is still pending when the import
        // runs.
        c.unsaved(*data);
        ImportResult r = importTable({{"new@x.jp"}});
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error;
        EXPECT_EQ(r.firstId, c.firstId) << c.name;
        EXPECT_NO_THROW(data->DbCommit(false)) << c.name;
    }
}

// Field 2 (City) is the grouping field. The rows with ids 1 and 3 say Tokyo, which matches the
// existing group, so grouped is 2. The Osaka row is inserted but not counted as grouped.
TEST_F(ImportExportTest, AutomaticGroupingAndHeaderCaptions) {
    int tokyo = data->AddGroup("Tokyo");
    ASSERT_NO_THROW(data->DbCommit(false));
    ImportRows table = {{"Mail", "City"}, {"a@x.jp", "Tokyo"}, {"b@x.jp", "Osaka"}, {"c@x.jp", "Tokyo"}};
    // The header flag takes the Mail/City row as names, so only three of the four rows become
    // records.
    PreparedImport prepared = PrepareImport(std::move(table), LayoutFromTicks({true, true}), true,
                                            data->Captions(), data->StringSize(), data->CountRecords());
    ImportWriter writer(*data);
    ImportResult r = writer.ImportRows(prepared, 2);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.inserted, 3u);
    EXPECT_EQ(r.grouped, 2u);
    data->SetCurrentGroup(tokyo);
    data->Refresh();
    EXPECT_EQ(viewIds(), (std::vector<int>{1, 3}));

    // The header names replace the captions of the fields that have a column. Field 3 has no
    // column and keeps its caption. A second call finds every caption already equal and returns
    // false.
    EXPECT_TRUE(writer.ApplyHeaderCaptions(prepared));
    EXPECT_EQ(data->Captions()[0], "Mail");
    EXPECT_EQ(data->Captions()[1], "City");
    EXPECT_EQ(data->Captions()[2], "field3");
    EXPECT_FALSE(writer.ApplyHeaderCaptions(prepared)) << "nothing left to change";
    // The captions were committed on their own: a fresh attach reads them.
    data->DbDisconnect(false);
    ASSERT_TRUE(data->DbConnect());
    EXPECT_EQ(data->Captions()[1], "City");
}

// A .txt extension, in any case, keeps the chosen path and gives tabs. Any other extension, or
// none, becomes .csv with commas. ExportQuote wraps a value in quotes and doubles each inner
// quote, so say "hi" becomes "say ""hi""".
TEST(ExportTargetTest, ExtensionDecidesDelimiter) {
    struct Case {
        const char* chosen;
        const char* path;
        char delimiter;
    };
    const Case cases[] = {
        {"/t/out.txt", "/t/out.txt", '\t'}, {"/t/OUT.TXT", "/t/OUT.TXT", '\t'},
        {"/t/out.dat", "/t/out.csv", ','},  {"/t/out", "/t/out.csv", ','},
        {"/t/out.csv", "/t/out.csv", ','},
    };
    for (const auto& c : cases) {
        ExportTarget t = ExportTargetFor(c.chosen);
        EXPECT_EQ(t.path, fs::path(c.path)) << c.chosen;
        EXPECT_EQ(t.delimiter, c.delimiter) << c.chosen;
    }
    EXPECT_EQ(ExportQuote("say \"hi\""), "\"say \"\"hi\"\"\"");
}

// The values cover quotes, a tab, LF and CRLF inside a cell, a cell that is only two quotes,
// non-ASCII text, leading and trailing spaces, gaps between filled fields and a value in index 19.
// Each must survive export to .csv and to .txt and come back unchanged.
TEST_F(ImportExportTest, ExportThenImportKeepsEveryValue) {
    const std::vector<RecordFields> originals = [] {
        std::vector<RecordFields> rows(3);
        rows[0][0] = "quote@x.jp";
        rows[0][1] = "Say \"hi\", O'Brien";
        rows[0][2] = "tab\there";
        rows[0][19] = "last field";
        rows[1][0] = "lines@x.jp";
        rows[1][1] = "two\nlines\r\nand CRLF";
        rows[1][2] = "\"\"";
        rows[2][0] = "日本@x.jp";
        rows[2][1] = "山田 太郎";
        rows[2][3] = " padded ";
        return rows;
    }();
    for (const auto& r : originals)
        data->InsertRecord(r); // unsaved: the export shows what the editor shows

    // Field numbers here start at 1: caption 2 comes back in column 1 of the header row. The
    // quotes in it check header quoting.
    data->SetCaption(2, "Full \"Name\"");
    for (const char* name : {"round.csv", "round.txt"}) {
        // The records were never committed, so a count of 3 shows the export reads unsaved state.
        // Code page 1252 is passed, yet the UTF-8 text reads back intact, as in the Utf8WithoutBom
        // case of the encoding tests.
        ExportResult exported = ExportDatabase(*data, root / name, true);
        ASSERT_TRUE(exported.ok()) << exported.error;
        EXPECT_EQ(exported.records, 3u);
        ImportRows table = ReadDelimitedFile(
            exported.path, fs::path(name).extension() == ".txt" ? Delimiter::Tab : Delimiter::Comma, 1252);
        // Four rows: the header plus the three records.
        ASSERT_EQ(table.size(), 4u) << name;
        EXPECT_EQ(table[0][1], "Full \"Name\"") << name;
        for (size_t r = 0; r < originals.size(); ++r) {
            // Every record is exported with all FieldCount fields, empty ones included, so each
            // row has the full width.
            ASSERT_EQ(table[r + 1].size(), static_cast<size_t>(FieldCount)) << name;
            for (size_t f = 0; f < FieldCount; ++f)
                EXPECT_EQ(table[r + 1][f], originals[r][f]) << name << " row " << r << " field " << f + 1;
        }
    }
    // Line endings are single line feeds; the header leads.
    std::string text = readFile(root / "round.csv");
    // rfind with position 0 is true only when the text starts with the header. Each caption is
    // quoted and its inner quotes doubled. Field 1's caption here is Mail Address.
    EXPECT_EQ(text.rfind("\"Mail Address\",\"Full \"\"Name\"\"\",\"field3\"", 0), 0u) << text;
    // A CRLF ending a record would be followed by the next record's opening quote. The CRLF inside
    // row 1's value is followed by a letter, so only record endings can trip this check.
    EXPECT_EQ(text.find("\r\n\""), std::string::npos);
}

// out.dat is turned into out.csv, where a 5000-byte file already sits. With no header and no
// records, the result must be empty. A file overwritten only from its start would keep the old
// tail.
TEST_F(ImportExportTest, ExportWithoutHeaderReplacesTheOldFileWhole) {
    const fs::path target = root / "out.dat";
    std::ofstream(root / "out.csv") << std::string(5000, 'x');
    ExportResult empty = ExportDatabase(*data, target, false);
    ASSERT_TRUE(empty.ok()) << empty.error;
    EXPECT_EQ(empty.path, root / "out.csv");
    EXPECT_EQ(readFile(empty.path), "") << "no header, no records: an empty file, old tail gone";

    // Without a header, a single record gives one line. Every field is quoted, and fields 3 up to
    // FieldCount are empty quoted pairs.
    insert("a@x.jp", "A");
    ASSERT_TRUE(ExportDatabase(*data, target, false).ok());
    std::string line = "\"a@x.jp\",\"A\"";
    for (int f = 3; f <= FieldCount; ++f)
        line += ",\"\"";
    EXPECT_EQ(readFile(empty.path), line + "\n");

    // A file that cannot be written is reported and leaves nothing behind.
    ExportResult failed = ExportDatabase(*data, root / "missing-folder" / "x.csv", true);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(fs::exists(root / "missing-folder"));
}

// The utf-8-sig encoding writes the byte-order mark, and csv.writer ends rows with CRLF by
// default. The expected file holds each cell as hex, so building the expected strings does not
// depend on how Python writes text.
TEST_F(ImportExportTest, SpreadsheetCsvImportsEveryRowExactly) {
    // A CSV as spreadsheet programs write it: UTF-8 with a byte-order mark, CRLF, quotes only where
    // needed, inner quotes doubled. The expected values come from the same script, hex-encoded.
    const fs::path csvPath = root / "people.csv", expected = root / "expected.txt";
    const std::string script = R"PY(
import csv, sys
rows = [["Mail", "Name", "Note"],
        ["tanaka@example.jp", "田中, 一郎", "says \"hello\""],
        ["smith@example.com", "Smith, \"Jr.\"", ""],
        ["yamada@example.jp", "山田 花子", "line one\nline two"],
        ["lee@example.kr", "  spaced  ", "a,b,c"],
        ["kana@example.jp", "ｶﾀｶﾅ", "\"\""]]
with open(sys.argv[1], "w", encoding="utf-8-sig", newline="") as f:
    csv.writer(f).writerows(rows)
with open(sys.argv[2], "w") as f:
    for r in rows[1:]:
        f.write(" ".join(c.encode("utf-8").hex() for c in r) + "\n")
)PY";
    std::ofstream(root / "make.py") << script;
    // std::system gives 0 only when the interpreter at /usr/bin/python3 ran the script and exited
    // cleanly. Any other result stops the test before reading.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (root / "make.py").string() + "' '" + csvPath.string() +
                           "' '" + expected.string() + "'")
                              .c_str()),
              0);
    // The byte-order mark decides that the file is read as UTF-8; the 1252 code page is not used
    // for it.
    ImportRows table = ReadDelimitedFile(csvPath, Delimiter::Comma, 1252);
    // With the header flag, the Mail/Name/Note row is not inserted, so the five data rows match
    // the five lines of the expected file.
    ImportResult r = importTable(std::move(table), true);
    ASSERT_TRUE(r.ok()) << r.error;

    std::vector<std::vector<std::string>> want;
    std::ifstream in(expected);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        // The added space matters for the smith row, whose Note is empty. Its line ends in a
        // space, and without a second one getline would stop before giving the empty last cell.
        std::istringstream words(line + " ");
        for (std::string hex; std::getline(words, hex, ' ');) {
            std::string text;
            // Each pair of hex digits becomes one byte, so multi-byte UTF-8 characters are rebuilt
            // byte by byte.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            row.push_back(text);
        }
        want.push_back(row);
    }
    auto all = records();
    ASSERT_EQ(all.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Only the first three fields are compared, because the file has three columns.
        for (size_t f = 0; f < 3; ++f)
            EXPECT_EQ(all[i].fields[f], want[i][f]) << "row " << i << " field " << f + 1;
    }
}

// The PreparedImport is built by hand, so PrepareImport never cuts the 101-character cell and the
// writer meets it after two good rows. A failure mid-way must roll everything back: nothing
// inserted and no records counted. The retry then still starts at id 1.
TEST_F(ImportExportTest, ImportIsAllOrNothing) {
    PreparedImport prepared;
    prepared.layout = LayoutFromColumns({0});
    // The third cell was never cut: the engine refuses it after two rows went in.
    prepared.rows = {{"a@x.jp"}, {"b@x.jp"}, {std::string(101, 'x')}};
    ImportResult failed = ImportWriter(*data).ImportRows(prepared, 0);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.inserted, 0u);
    EXPECT_EQ(data->CountRecords(), 0);
    prepared.rows.pop_back();
    ImportResult again = ImportWriter(*data).ImportRows(prepared, 0);
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.firstId, 1);
}

// The fixture's database is replaced by a fresh one built with makeData(8), with its own working
// file. The Tokyo address later shows this gives an eight-character string size. The old object is
// released only after the new one is connected.
TEST_F(ImportExportTest, StreamedImportOfATextFile) {
    auto narrow = makeData(8);
    std::swap(data, narrow);
    data->DbMakeWorkingPath();
    ASSERT_TRUE(data->DbCreate(data->WorkingPath()));
    ASSERT_TRUE(data->DbConnect());
    narrow.reset();
    insert("old@x");
    std::ofstream(root / "in.txt", std::ios::binary)
        << "City\tMail\r\n東京都千代田区丸の内\ta@x.jp\r\n\r\nOsaka\t\"b\tb\"\r\nNara\tc\r\n";

    // One record is already there and the limit is 3, so only two file rows fit. The blank line
    // gives no row, and the Nara row is cut off by the limit.
    StreamImportOptions options;
    options.delimiter = Delimiter::Tab;
    options.firstRowIsHeader = true;
    options.recordLimit = 3;
    std::vector<std::string> seenFirst;
    // The callback gets the first row before anything is inserted. Columns {1, 0} put Mail into
    // field 1 and City into field 2, so the reported header comes back swapped.
    options.chooseLayout = [&](const std::vector<std::string>& first, std::string&) {
        seenFirst = first;
        return std::optional<ImportLayout>(LayoutFromColumns({1, 0}));
    };
    StreamImportResult r = ImportDelimitedFile(*data, root / "in.txt", options);
    ASSERT_TRUE(r.result.ok()) << r.result.error;
    EXPECT_EQ(seenFirst, (std::vector<std::string>{"City", "Mail"}));
    EXPECT_EQ(r.result.inserted, 2u) << "one record was there, the limit is three";
    EXPECT_TRUE(r.limitReached);
    EXPECT_EQ(r.header[0], "Mail");
    EXPECT_EQ(r.header[1], "City");
    // Only field 2 is reported as trimmed: the ten-character Tokyo address is cut to eight, and
    // the addresses fit.
    EXPECT_EQ(r.trimmedFields, (std::vector<int>{2}));
    auto all = records();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].fields[0], "a@x.jp");
    EXPECT_EQ(all[1].fields[1], "東京都千代田区丸") << "cut to eight characters";
    // The tab inside the quotes stays part of the cell instead of splitting it.
    EXPECT_EQ(all[2].fields[0], "b\tb");

    struct Case {
        const char* name;
        fs::path file;
        bool refuse, readFailed;
    };
    // A file of line breaks only gives no rows. It counts as a read failure like the missing file,
    // while a refused layout does not.
    std::ofstream(root / "blank.csv") << "\r\n\n";
    const Case failures[] = {
        {"layout refused", root / "in.txt", true, false},
        {"missing file", root / "missing.csv", false, true},
        {"no rows", root / "blank.csv", false, true},
    };
    for (const auto& c : failures) {
        // The callback may set the error text and return nullopt to refuse. The cases that go on
        // return a one-column layout.
        options.chooseLayout = [&](const std::vector<std::string>&, std::string& error) {
            if (c.refuse)
                error = "refused";
            return c.refuse ? std::nullopt : std::optional<ImportLayout>(LayoutFromColumns({0}));
        };
        StreamImportResult failed = ImportDelimitedFile(*data, c.file, options);
        EXPECT_FALSE(failed.result.ok()) << c.name;
        EXPECT_EQ(failed.readFailed, c.readFailed) << c.name;
        EXPECT_EQ(failed.result.inserted, 0u) << c.name;
    }
    // None of the three failures added a record; the count stays at the three from the successful
    // import.
    EXPECT_EQ(data->CountRecords(), 3);
}
