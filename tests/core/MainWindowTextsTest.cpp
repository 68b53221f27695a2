// The main window's texts about its mail, and a text file read into the plain-text body.
#include "mail/MainWindowTexts.h"
#include "app/FolderHelpers.h"
#include "mail/HtmlBody.h"
#include "mail/TextFileBody.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace corvane::mail;

// The title keeps only the file name of the mail's path and drops its folders, and an empty path
// gives the untitled title. The status text joins its sentences with one blank and picks singular
// or plural wording from each count.
TEST(MainWindowTextsTest, TitleStatusAndNewRecipient) {
    EXPECT_EQ(MainWindowTitle({}), "Untitled - Corvane");
    EXPECT_EQ(MainWindowTitle("/home/jo/mails/Spring sale.kly"), "Spring sale.kly - Corvane");

    struct Row {
        const char* name;
        MainStatus status;
        const char* expected;
    };
    // The rows read as {field length, database items, attachments, HTML files}, judging by the
    // texts they expect. With {100, 0, 0, 0}, zero attachments and zero HTML files add no
    // sentence, while an empty database adds the hint on where recipients are added. A count of 1
    // switches to "There is" and the singular noun.
    const Row rows[] = {
        {"empty mail and database: where to add recipients",
         {100, 0, 0, 0},
         "The field's set length is 100 symbols. No recipients yet (Database › Edit DataBase... adds them)."},
        {"every piece, one blank between two",
         {255, 2000, 2, 3},
         "The field's set length is 255 symbols. There are 2000 items in the database. There are 2 "
         "attachments. There are 3 HTML files."},
        {"one of each",
         {100, 1, 1, 1},
         "The field's set length is 100 symbols. There is 1 item in the database. There is 1 attachment. "
         "There is 1 HTML file."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MainStatusText(row.status), row.expected) << row.name;

    // NewMailRecipient takes a 0-based index into the captions and wraps that caption in double
    // brackets, so 0 gives the first caption and 2 the third. An index below 0, or at or past the
    // caption count (here 3), gives an empty string instead of a tag.
    const std::vector<std::string> captions = {"Mail Address", "Name", "Firma"};
    EXPECT_EQ(NewMailRecipient(0, captions), "[[Mail Address]]");
    EXPECT_EQ(NewMailRecipient(2, captions), "[[Firma]]");
    EXPECT_EQ(NewMailRecipient(-1, captions), "");
    EXPECT_EQ(NewMailRecipient(3, captions), "") << "a field beyond the captions gives no tag";
}

// Each test gets its own folder under the system temp directory, named with a random number so
// parallel or leftover runs do not collide. TearDown removes the folder with everything in it.
class MainWindowFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("corvane-textbody-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    // Writes the bytes unchanged, in binary mode and truncating, to body.txt and returns its path.
    // Each call overwrites the same file, so each row of a table test reads only its own bytes.
    fs::path write(const std::string& bytes) {
        const fs::path path = m_folder / "body.txt";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    fs::path m_folder;
};

// Only a leading FF FE pair switches the reader to UTF-16 LE, and then line ends are kept as they
// stand. Every other file is read as UTF-8: a bare LF becomes CR LF, an existing CR LF is not
// doubled, and a last line without an end gets one. Both an empty file and one holding only the
// mark give an empty body with ok set.
TEST_F(MainWindowFilesTest, TheMarkDecidesTheEncodingAndPlainTextGetsCrLfLines) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string body;
    };
    // The UTF-16 rows give std::string an explicit length because their bytes hold zeros, which
    // would otherwise end the literal early (18 and 7 bytes here). The UTF-8 mark row shows those
    // three bytes staying in the body as ordinary text.
    const Row rows[] = {
        {"UTF-16 LE after FF FE, line ends as they stand, Japanese and a surrogate pair",
         std::string("\xFF\xFE"
                     "A\0\r\0\n\0\x42\x30\x44\x30\n\0\x3D\xD8\x00\xDE",
                     18),
         "A\r\n\xE3\x81\x82\xE3\x81\x84\n\xF0\x9F\x98\x80"},
        {"UTF-16 LE with a lone surrogate and an odd last byte", std::string("\xFF\xFE\x00\xD8x\0y", 7),
         "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {"the mark alone is an empty body", "\xFF\xFE", ""},
        {"UTF-8 without a mark: LF lines become CR LF lines", "Grüße\nこんにちは\n",
         "Grüße\r\nこんにちは\r\n"},
        {"CR LF kept once, a last line without an end gets one", "a\r\nb\r\n\r\nc", "a\r\nb\r\n\r\nc\r\n"},
        {"a UTF-8 byte-order mark is no UTF-16 mark", "\xEF\xBB\xBFhi", "\xEF\xBB\xBFhi\r\n"},
        {"an empty file", "", ""},
    };
    for (const Row& row : rows) {
        const TextFileBody read = ReadTextFileBody(write(row.bytes));
        EXPECT_TRUE(read.ok) << row.name << ": " << read.message;
        EXPECT_EQ(read.body, row.body) << row.name;
    }
}

// A path that does not exist fails with a message naming the file, so the user can tell which one
// could not be read. A folder fails too, rather than reading as an empty body.
TEST_F(MainWindowFilesTest, AFileThatCannotBeReadIsNamedInTheMessage) {
    const TextFileBody missing = ReadTextFileBody(m_folder / "missing.txt");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("missing.txt"), std::string::npos) << missing.message;
    const TextFileBody folder = ReadTextFileBody(m_folder);
    EXPECT_FALSE(folder.ok) << "a folder is no text file";
}

// Both preview folders get a page and an image, and a separately shown page is written. This lets
// the test check that DeleteHtmlBody clears the template and file list, empties both folders,
// deletes the shown file and clears the caller's path, while the plain-text body is left as it
// was.
TEST_F(MainWindowFilesTest, DeletingTheHtmlBodyEmptiesTheMailAndBothPreviewFolders) {
    corvane::app::Folders folders;
    folders.temp = m_folder / "temp";
    folders.data = m_folder / "data";
    corvane::app::EnsureWorkFolders(folders);
    for (const fs::path& folder :
         {corvane::app::MainPreviewFolder(folders), corvane::app::WizardPreviewFolder(folders)}) {
        std::ofstream(folder / "index.html") << "<p>x</p>";
        std::ofstream(folder / "logo.png") << "png";
    }
    fs::path page = m_folder / "shown.html";
    std::ofstream(page) << "<p>x</p>";
    MailDocument mail;
    mail.htmlTemplate = "Spring";
    mail.htmlFileList = {"index.html", "logo.png"};
    mail.textBody = "stays";

    // page goes in by reference so the call can both delete the file it names and empty the path
    // itself, which the last check reads.
    DeleteHtmlBody(mail, folders, page);
    EXPECT_FALSE(mail.HasHtmlBody());
    EXPECT_TRUE(mail.htmlFileList.empty());
    EXPECT_EQ(mail.textBody, "stays");
    EXPECT_TRUE(corvane::app::ListFolderFiles(corvane::app::MainPreviewFolder(folders)).empty());
    EXPECT_TRUE(corvane::app::ListFolderFiles(corvane::app::WizardPreviewFolder(folders)).empty());
    EXPECT_FALSE(fs::exists(m_folder / "shown.html"));
    EXPECT_TRUE(page.empty());
}
