// "Export Mail...": the text file's name and contents, the HTML body copied into a folder named after its
// template, and what the user is told when that goes wrong.
#include "mail/MailExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace corvane::mail;
using Outcome = HtmlExportResult::Outcome;

namespace {

// Reads the whole file through its stream buffer, in binary so that CR LF pairs come back
// unchanged.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream opens with truncation, so any earlier contents are replaced.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own folder under the system temp folder, named with a random number. The
// preview folder holds a template with a tag, a picture it refers to, and an empty subfolder.
class MailExportTest : public ::testing::Test {
protected:
    fs::path root;
    fs::path preview;
    void SetUp() override {
        root = fs::temp_directory_path() / ("corvane-export-test-" + std::to_string(std::random_device{}()));
        preview = root / "CorvaneMainPreview";
        fs::create_directories(preview);
        WriteFile(preview / "index.html", "<p>[[Name]]</p><img src=\"logo.png\">");
        WriteFile(preview / "logo.png", "new logo");
        fs::create_directories(preview / "sub"); // folders are not part of the body
    }
    void TearDown() override { fs::remove_all(root); }
};

} // namespace

// Only the last extension is replaced, and a dot in a folder name does not count as one.
TEST(MailExportTextTest, FileNameGetsTheTxtExtension) {
    struct Row {
        const char* name;
        fs::path chosen, written;
    };
    const Row rows[] = {
        {"other extension replaced", "/x/mail.doc", "/x/mail.txt"},
        {"no extension", "/x/mail", "/x/mail.txt"},
        {"already .txt", "/x/mail.txt", "/x/mail.txt"},
        {"last extension only", "/x/mail.v2.doc", "/x/mail.v2.txt"},
        {"dot in the folder name", "/x.y/mail", "/x.y/mail.txt"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TextExportPath(row.chosen), row.written) << row.name;
}

// The old file is longer than the new text, so any bytes of it left at the end would show up in
// ReadFile. A result that converts to false means success.
TEST_F(MailExportTest, TextIsWrittenAsTheEditorHoldsItOrNotAtAll) {
    const std::string body = "Dear [[Name]],\r\nこんにちは [[Mail Address]]\r\n";
    const fs::path file = TextExportPath(root / "mail.doc");
    WriteFile(file, "an older export that is longer than the new one");
    ASSERT_FALSE(static_cast<bool>(ExportMailText(file, body)));
    EXPECT_EQ(ReadFile(file), body);

    // A file that cannot be made (its folder is a file) is reported; nothing is left beside it.
    WriteFile(root / "notAFolder", "x");
    // The parent path is a file, so the export must fail and leave that file as it was.
    EXPECT_TRUE(static_cast<bool>(ExportMailText(root / "notAFolder" / "mail.txt", body)));
    EXPECT_EQ(ReadFile(root / "notAFolder"), "x");
    const fs::path folder = root / "readOnly";
    fs::create_directories(folder / "mail.txt"); // a folder in the file's place
    // Only the folder standing in the file's place may remain; a temporary file beside it would
    // raise the count above one.
    EXPECT_TRUE(static_cast<bool>(ExportMailText(folder / "mail.txt", body)));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file left behind";
}

// The export copies the preview's files into out/<template name>. It overwrites files of the same
// name, leaves files of the user's own alone, does not copy subfolders and does not merge tags.
TEST_F(MailExportTest, HtmlGoesIntoTheTemplateFolderKeepingOtherFiles) {
    const fs::path target = root / "out" / "Newsletter";
    fs::create_directories(target);
    WriteFile(target / "logo.png", "old logo");
    WriteFile(target / "notes.txt", "the user's own");

    const HtmlExportResult result = ExportHtmlMail(preview, root / "out", "Newsletter");
    EXPECT_EQ(result.outcome, Outcome::Completed);
    EXPECT_EQ(result.folder, target);
    EXPECT_EQ(ReadFile(target / "index.html"), "<p>[[Name]]</p><img src=\"logo.png\">") << "tags stay";
    EXPECT_EQ(ReadFile(target / "logo.png"), "new logo");
    EXPECT_EQ(ReadFile(target / "notes.txt"), "the user's own");
    EXPECT_FALSE(fs::exists(target / "sub"));

    // a folder that does not exist yet is made
    EXPECT_EQ(ExportHtmlMail(preview, root / "out", "Second").outcome, Outcome::Completed);
    EXPECT_EQ(ReadFile(root / "out" / "Second" / "logo.png"), "new logo");
}

TEST_F(MailExportTest, HtmlFailuresAreReportedNotHidden) {
    fs::create_directories(root / "out");
    WriteFile(root / "out" / "AFile", "a file where the folder should be");
    struct Row {
        const char* name;
        std::string templateName;
    };
    // Each of these names would either hit an existing file or lead outside the output folder, so
    // no folder may be made.
    const Row refused[] = {{"a file of that name", "AFile"},
                           {"a name leading up", ".."},
                           {"a path", "../escaped"},
                           {"empty", ""}};
    for (const Row& row : refused) {
        EXPECT_EQ(ExportHtmlMail(preview, root / "out", row.templateName).outcome,
                  Outcome::CannotCreateFolder)
            << row.name;
    }
    EXPECT_FALSE(fs::exists(root / "escaped"));
    // Only the template's own folder is created; a missing output folder above it is not.
    EXPECT_EQ(ExportHtmlMail(preview, root / "missing" / "deeper", "T").outcome, Outcome::CannotCreateFolder);

    // A file that cannot be replaced is named; the others are still copied.
    const fs::path target = root / "out" / "Locked";
    fs::create_directories(target / "logo.png"); // a folder where the picture should go
    const HtmlExportResult partly = ExportHtmlMail(preview, root / "out", "Locked");
    // The copy goes on past the failed file, and only that file's name is reported.
    EXPECT_EQ(partly.outcome, Outcome::NotAllCopied);
    EXPECT_EQ(partly.notCopied, std::vector<std::string>{"logo.png"});
    EXPECT_TRUE(fs::exists(target / "index.html"));
}
