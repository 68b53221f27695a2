// corvane-cli import, export, delete-by-file and the db clean-up commands, run as a separate process.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Each test starts from a fresh root with nothing in it, and every test creates x.klb itself
// before it imports into or exports from it.
class CliImportTest : public corvane::test::CliFixture {
protected:
    // The path of x.klb in the form the CLI takes it, set once in SetUp.
    std::string db;
    void SetUp() override {
        // The base SetUp has to run first, because file() builds paths under the root that it
        // prepares.
        CliFixture::SetUp();
        db = file("x.klb");
    }
    void write(const char* name, const std::string& text) {
        // Binary mode writes the bytes exactly as given, so the byte order mark, the CRLF endings
        // and the UTF-8 text reach the importer unchanged.
        std::ofstream(root / name, std::ios::binary) << text;
    }
    // True when process `pid` has `file` open.
    static bool holdsOpen(pid_t pid, const fs::path& file) {
        std::error_code ec;
        // Each entry of /proc/<pid>/fd is a symlink to a file the process has open. The error code
        // makes a process that has already exited, or a folder that cannot be read, give false
        // instead of throwing. The path has to match in exactly the spelling the process used.
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            if (fs::read_symlink(fd.path(), ec) == file)
                return true;
        return false;
    }
};

} // namespace

TEST_F(CliImportTest, ImportExportAndDeleteByFile) {
    // --string-size 12 limits every field to twelve characters, and the expected export below
    // depends on that limit.
    ASSERT_EQ(cli("db create " + db + " --string-size 12").status, 0) << errors();
    // The blank CRLF line is skipped, so three rows go in. The city 京都府京都市左京区北白川町 has 13
    // characters and comes back as its first 12, 京都府京都市左京区北白川. "Tanaka, Ichiro" has 14 characters
    // and becomes "Tanaka, Ichi".
    write("people.csv", "\xEF\xBB\xBFMail,Full Name,City\r\n"
                        "tanaka@x.jp,\"Tanaka, Ichiro\",Tokyo\r\n"
                        "smith@x.com,\"Say \"\"hi\"\"\",\"Osaka\"\r\n"
                        "\r\n"
                        "yamada@x.jp,山田 花子,京都府京都市左京区北白川町\r\n");
    corvane::test::CliRun imported = cli("import " + db + " " + file("people.csv") + " --header");
    ASSERT_EQ(imported.status, 0) << errors();
    EXPECT_NE(imported.out.find("Imported 3 rows"), std::string::npos) << imported.out;
    // Full Name and City are the captions whose data the twelve-character limit cut.
    EXPECT_NE(imported.out.find("trimmed from the field data:\nFull Name\nCity"), std::string::npos)
        << imported.out;

    // The request is for out.dat, but the test reads out.csv. The CSV output is expected under
    // that name.
    corvane::test::CliRun exported = cli("export " + db + " " + file("out.dat"));
    ASSERT_EQ(exported.status, 0) << errors();
    const std::string csv = read(root / "out.csv");
    // The header line is checked only as a prefix: three quoted captions, then field4 for the
    // fourth field, which the import gave no caption.
    EXPECT_EQ(csv.substr(0, csv.find('\n')).rfind("\"Mail\",\"Full Name\",\"City\",\"field4\"", 0), 0u)
        << csv;
    EXPECT_NE(csv.find("\n\"smith@x.com\",\"Say \"\"hi\"\"\",\"Osaka\","), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n\"yamada@x.jp\",\"山田 花子\",\"京都府京都市左京区北白川\""), std::string::npos)
        << "cut to twelve characters, whatever their bytes";
    EXPECT_NE(csv.find("\"Tanaka, Ichi\""), std::string::npos) << "cut to twelve characters";

    // A .txt target gives tab-separated output, and --no-header makes the tanaka row the first
    // line.
    corvane::test::CliRun plain = cli("--json export " + db + " " + file("out.txt") + " --no-header");
    ASSERT_EQ(plain.status, 0) << errors();
    EXPECT_NE(plain.out.find("\"records\":3"), std::string::npos) << plain.out;
    EXPECT_EQ(read(root / "out.txt").rfind("\"tanaka@x.jp\"\t\"Tanaka, Ichi\"\t", 0), 0u);

    // Reimporting the export in another order of columns.
    corvane::test::CliRun again = cli("--json import " + db + " " + file("out.txt") + " --tab --columns 3,1");
    ASSERT_EQ(again.status, 0) << errors();
    // The first import took ids 1 to 3, so the three reimported rows start at id 4. Column 3
    // (City) goes into the first field, so one new record has Tokyo as its mail.
    EXPECT_NE(again.out.find("\"imported\":3,\"first_id\":4"), std::string::npos) << again.out;

    write("remove.txt", "Address\ttanaka@x.jp\nx\tTokyo\n");
    corvane::test::CliRun removed =
        cli("delete-by-file " + db + " " + file("remove.txt") + " --tab --field mail --column 2");
    ASSERT_EQ(removed.status, 0) << errors();
    // Two records match on the mail field: the original tanaka record and the reimported row whose
    // mail is Tokyo.
    EXPECT_NE(removed.out.find("Duplicate data deleted. (2 records)"), std::string::npos)
        << "tanaka by address and the row whose address field holds Tokyo: " << removed.out;
}

// Every case must exit with 2 and print an error. Afterwards x.klb must be byte for byte as
// before, no database may have been created for the missing one, and no export file may exist.
TEST_F(CliImportTest, BadInputChangesNothing) {
    ASSERT_EQ(cli("db create " + db).status, 0) << errors();
    std::string wide;
    // This builds "1,2,...,21", one column more than the twenty that the case name allows.
    for (int c = 1; c <= 21; ++c)
        wide += (c > 1 ? "," : "") + std::to_string(c);
    write("wide.csv", wide + "\n");
    write("ok.csv", "a@x.jp,A\n");
    // A file with only blank lines, so it has no data rows.
    write("empty.csv", "\r\n\r\n");
    const auto before = read(root / "x.klb");
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {
        {"missing file", "import " + db + " " + file("missing.csv")},
        {"empty file", "import " + db + " " + file("empty.csv")},
        {"more than 20 columns", "import " + db + " " + file("wide.csv")},
        {"column 0", "import " + db + " " + file("ok.csv") + " --columns 0"},
        {"column beyond the file", "import " + db + " " + file("ok.csv") + " --columns 1,3"},
        {"unknown encoding", "import " + db + " " + file("ok.csv") + " --encoding klingon"},
        {"sheet of a text file", "import " + db + " " + file("ok.csv") + " --sheet One"},
        {"two delimiters", "import " + db + " " + file("ok.csv") + " --comma --tab"},
        {"missing database", "import " + file("none.klb") + " " + file("ok.csv")},
        {"unknown caption", "delete-by-file " + db + " " + file("ok.csv") + " --field Nobody --column 1"},
        {"no column", "delete-by-file " + db + " " + file("ok.csv") + " --field Name"},
        {"unknown option", "export " + db + " " + file("out.csv") + " --colour red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli(c.args).status, 2);
        EXPECT_FALSE(errors().empty());
    }
    EXPECT_EQ(read(root / "x.klb"), before);
    EXPECT_FALSE(fs::exists(root / "none.klb"));
    EXPECT_FALSE(fs::exists(root / "out.csv"));
}

TEST_F(CliImportTest, DedupeAndCheckAddresses) {
    ASSERT_EQ(cli("db create " + db).status, 0) << errors();
    write("in.csv", "a@x.jp,A\na@x.jp,B\nbad,C\nx,y@x.jp,D\nb@x.jp,E\n");
    ASSERT_EQ(cli("import " + db + " " + file("in.csv")).status, 0) << errors();

    // The field is named in lower case here and in title case below, and both are expected to
    // work. Exit status 1 means invalid addresses were found.
    corvane::test::CliRun check = cli("db check-addresses " + db + " --field \"mail address\"");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "3\tbad\tMail address doesn not contain the @ mark.\n4\tx\tMail address doesn not "
                         "contain the @ mark.\n");
    corvane::test::CliRun dedupe = cli("--json db dedupe " + db + " --field \"Mail Address\"");
    ASSERT_EQ(dedupe.status, 0) << errors();
    EXPECT_EQ(dedupe.out, "{\"deleted\":1,\"remaining\":4}\n");
    corvane::test::CliRun removed =
        cli("--json db check-addresses " + db + " --field \"Mail Address\" --delete");
    ASSERT_EQ(removed.status, 0) << errors();
    // The rows with bad and with x are deleted, which leaves 2. The check that follows then finds
    // nothing and exits with 0.
    EXPECT_EQ(removed.out, "{\"deleted\":2,\"remaining\":2}\n");
    EXPECT_EQ(cli("db check-addresses " + db + " --field \"Mail Address\"").status, 0);
}

TEST_F(CliImportTest, SpreadsheetByWorksheet) {
    ASSERT_EQ(cli("db create " + db).status, 0) << errors();
    // openpyxl builds a workbook with the sheets First and Second. wb.active = 1 makes Second the
    // active sheet. The test needs /usr/bin/python3 with openpyxl installed.
    const std::string script = "import openpyxl, sys\n"
                               "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'First'\n"
                               "ws.append(['Mail', 'Age']); ws.append(['a@x.jp', 3.7])\n"
                               "ws2 = wb.create_sheet('Second'); ws2.append(['z@x.jp', 'Zed'])\n"
                               "wb.active = 1\n"
                               "wb.save(sys.argv[1])\n";
    write("make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 " + file("make.py") + " " + file("book.xlsx")).c_str()), 0);
    EXPECT_EQ(cli("import " + db + " " + file("book.xlsx") + " --sheet Nope").status, 2);
    EXPECT_NE(errors().find("no worksheet \"Nope\""), std::string::npos) << errors();
    ASSERT_EQ(cli("import " + db + " " + file("book.xlsx")).status, 0) << errors();
    ASSERT_EQ(cli("import " + db + " " + file("book.xlsx") + " --sheet First --header").status, 0)
        << errors();
    corvane::test::CliRun show = cli("--json db show " + db);
    EXPECT_NE(show.out.find("\"fields\":[\"z@x.jp\",\"Zed\","), std::string::npos)
        << "the active sheet: " << show.out;
    // The number cell 3.7 on First is expected to be read as "4".
    EXPECT_NE(show.out.find("\"fields\":[\"a@x.jp\",\"4\","), std::string::npos) << show.out;
    // The captions come from the header row of First, the sheet imported last with --header.
    EXPECT_NE(show.out.find("\"captions\":[\"Mail\",\"Age\","), std::string::npos) << show.out;
}

TEST_F(CliImportTest, CtrlCStopsAnImportAndLeavesTheDatabaseAsItWas) {
    ASSERT_EQ(cli("db create " + db).status, 0) << errors();
    std::string rows;
    // There are 200000 rows, so the import is still writing rows when the signal arrives.
    for (int i = 0; i < 200000; ++i)
        rows += "user" + std::to_string(i) + "@example.com,Name " + std::to_string(i) + ",a third column\n";
    write("big.csv", rows);
    const std::string before = read(root / "x.klb");

    // start runs the CLI without waiting for it, and finish collects its status and output later.
    const pid_t pid = start({"import", (root / "x.klb").string(), (root / "big.csv").string()});
    ASSERT_GT(pid, 0);
    // The file is opened once the database is open: the rows are going in.
    EXPECT_TRUE(eventually([&] { return holdsOpen(pid, root / "big.csv"); }));
    ::kill(pid, SIGINT);
    corvane::test::CliRun run = finish(pid);
    // Exit status 4 is what the test expects from a cancelled run. The database bytes must match
    // the snapshot taken before.
    EXPECT_EQ(run.status, 4) << errors();
    EXPECT_NE(errors().find("cancelled; "), std::string::npos) << errors();
    EXPECT_EQ(read(root / "x.klb"), before);
    EXPECT_TRUE(fs::is_empty(root / "state" / "Corvane")) << "the working copy is removed";
}
