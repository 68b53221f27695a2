// A workbook of under 1 MB whose shared strings would expand to hundreds of MB is refused with a clear
// message before it is expanded: an .xlsx whose string part inflates that far or holds too many strings,
// and an .xls whose one long string fills many cells. The import changes nothing and the command stays
// within a few hundred MB.
#include "CliRunner.h"

#include <sys/resource.h>

using corvane::test::CliFixture;
namespace fs = std::filesystem;

namespace {

/// Well above what reading the workbook's parts needs, far below what expanding the strings would take.
constexpr long MaxResidentKiB = 300 * 1024;

// Writes a workbook whose one cell names shared string 0 and whose shared-string table holds `count`
// items of `length` repeated characters each.
const char* const MakeWorkbook = R"(
import sys, zipfile
path, count, length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
main = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rels = 'http://schemas.openxmlformats.org/package/2006/relationships'
kind = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
item = '<si><t>' + 'x' * length + '</t></si>' if length else '<si/>'
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr('_rels/.rels', f'<Relationships xmlns="{rels}"><Relationship Id="r1" Type="{kind}officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', f'<workbook xmlns="{main}" xmlns:r="{kind}"><sheets><sheet name="S" sheetId="1" r:id="r1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', f'<Relationships xmlns="{rels}"><Relationship Id="r1" Type="{kind}worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="r2" Type="{kind}sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    z.writestr('xl/worksheets/sheet1.xml', f'<worksheet xmlns="{main}"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>')
    with z.open('xl/sharedStrings.xml', 'w', force_zip64=True) as part:
        part.write(f'<sst xmlns="{main}">'.encode())
        chunk = (item * 1000).encode()
        for _ in range(count // 1000):
            part.write(chunk)
        part.write(b'</sst>')
)";

class CliSpreadsheetBoundsTest : public CliFixture {};

TEST_F(CliSpreadsheetBoundsTest, WorkbooksWhoseSharedStringsExpandTooFarAreRefused) {
    std::ofstream(root / "make.py") << MakeWorkbook;
    std::ofstream(root / "one.csv") << "Mail Address,Name\nann@example.com,Ann\n";
    ASSERT_EQ(cli("db create " + file("r.klb")).status, 0) << errors();
    ASSERT_EQ(cli("import " + file("r.klb") + " " + file("one.csv") + " --header").status, 0) << errors();
    const std::string before = read(root / "r.klb");
    struct Case {
        const char* name;
        const char* workbook;
        std::string maker;
        std::string arguments; ///< how many strings (cells) of how many characters
        std::string message;
    };
    const std::string xlsMaker = "'" CORVANE_TEST_DATA "/make_expanding_xls.py'";
    const Case cases[] = {
        {"400 MB of .xlsx strings", "big.xlsx", file("make.py"), "40000 10000",
         "The spreadsheet file is too large to import: " + (root / "big.xlsx").string() +
             " (xl/sharedStrings.xml expands to more than 256 MiB)"},
        {"nine million empty .xlsx strings", "many.xlsx", file("make.py"), "9000000 0",
         "The spreadsheet file is too large to import: it holds more than 8000000 shared strings"},
        {"one .xls string in 40,000 cells", "long.xls", xlsMaker, "40000 16000",
         "The worksheet is too large to import: " + (root / "long.xls").string() +
             " (more than 512 MiB of text)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path workbook = root / c.workbook;
        ASSERT_EQ(
            std::system(("/usr/bin/python3 " + c.maker + " " + file(c.workbook) + " " + c.arguments).c_str()),
            0);
        EXPECT_LT(fs::file_size(workbook), 1u << 20);

        const pid_t pid = start({"import", (root / "r.klb").string(), workbook.string()});
        ASSERT_GT(pid, 0);
        int status = 0;
        rusage usage{};
        ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << errors();
        EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
        EXPECT_LT(usage.ru_maxrss, MaxResidentKiB) << "KiB at the most";
        EXPECT_EQ(read(root / "r.klb"), before) << "the import changed nothing";
    }
}

} // namespace
