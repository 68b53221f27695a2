// Mail templates: layout, no stored password, the body limit, loading with captions, the template list.
#include "mail/TemplateFile.h"
#include "DbFixture.h"
#include "app/PasswordEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;
using namespace corvane;
using mail::FieldCaptions;
using mail::MailDocument;

namespace {

// Fills each area the encoder writes: a sender name with é to check code page 1252, server texts
// including a password that must not be stored, and a conditional automatic text at index 2.
MailDocument templateMail() {
    MailDocument d;
    d.senderAddress = "news@example.com";
    d.senderName = "Caf\u00e9";
    d.subject = "Offer";
    d.recipient = "[[Mail Address]]";
    d.textBody = "Dear [[Name]],\r\n";
    d.projectServer.smtpServer = "smtp.t";
    d.projectServer.popServer = "pop.t";
    d.projectServer.password = "secret";
    d.projectServer.userId = "u";
    d.automaticTexts[2].text = "T3";
    d.automaticTexts[2].conditional = true;
    d.automaticTexts[2].fieldName = "field3";
    return d;
}

// Gives every caption a distinct text, then sets the first to "E-Mail" so its 6-byte length can be
// checked in the file.
FieldCaptions captions() {
    FieldCaptions c;
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = "caption " + std::to_string(i + 1);
    c[0] = "E-Mail";
    return c;
}

// Reads a big-endian 16-bit number, so bytes 0x01 0x02 give 258. Going through unsigned char keeps
// bytes above 0x7F from turning negative.
std::uint16_t be16At(const std::string& s, size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) << 8 |
                                      static_cast<unsigned char>(s[at + 1]));
}

} // namespace

TEST(TemplateFileTest, WritesTheLayoutAndKeepsNoPassword) {
    const MailDocument doc = templateMail();
    std::string bytes, error;
    ASSERT_TRUE(mail::EncodeTemplateFile(doc, captions(), 1252, bytes, error)) << error;
    ASSERT_EQ(bytes.substr(0, 4), "mlDE");
    // These are the byte lengths of address, name, subject, recipient and body in that order.
    // "Café" counts 4 because é is one byte in 1252, and the body "Dear [[Name]],\r\n" counts 16.
    const std::uint16_t lengths[] = {16, 4, 5, 16, 16};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(be16At(bytes, 4 + 2 * i), lengths[i]) << "length " << i;
    // 14 is the four-byte mark plus five two-byte lengths, and 57 is 16+4+5+16+16. So block is
    // where the fixed server fields begin: SMTP server, POP server, password and user id, 256
    // NUL-padded bytes each.
    const size_t block = 14 + 57;
    EXPECT_EQ(bytes.substr(14 + 16, 4), "Caf\xE9");
    EXPECT_EQ(bytes.substr(block, 7), std::string("smtp.t\0", 7));
    EXPECT_EQ(bytes.substr(block + 256, 6), std::string("pop.t\0", 6));
    EXPECT_EQ(bytes.substr(block + 512, 256), std::string(256, '\0')) << "the password field stays empty";
    EXPECT_EQ(bytes.substr(block + 768, 2), std::string("u\0", 2));
    // The caption table starts 6740 bytes into the block, and the first caption's text lies 48
    // bytes after its length.
    EXPECT_EQ(be16At(bytes, block + 6740), 6u) << "length of the first caption";
    EXPECT_EQ(bytes.substr(block + 6740 + 48, 6), "E-Mail");
    // Neither the plain password nor its encoded form may appear anywhere in the bytes.
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    EXPECT_EQ(bytes.find(app::EncodePassword("secret")), std::string::npos);

    auto parsed = mail::ParseMailFile(bytes, 1252);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, mail::MailFileKind::Template);
    MailDocument expected = doc;
    expected.projectServer = {}; // a template's server texts are never read back
    EXPECT_EQ(parsed->document, expected);
    EXPECT_EQ(parsed->captions, captions());
}

TEST(TemplateFileTest, RefusesABodyOverTheSixteenBitLimit) {
    MailDocument doc;
    std::string bytes, error;
    doc.textBody = std::string(65535, 'x');
    // 65535 is the largest value a 16-bit length holds, and each 'x' is one byte in 1252. One more
    // byte must fail with a message that starts with the shown text.
    EXPECT_TRUE(mail::EncodeTemplateFile(doc, captions(), 1252, bytes, error)) << error;
    doc.textBody += 'x';
    EXPECT_FALSE(mail::EncodeTemplateFile(doc, captions(), 1252, bytes, error));
    EXPECT_EQ(error.rfind("The text body is too long", 0), 0u) << error;
}

class TemplateDbTest : public test::DbFixture {};

TEST_F(TemplateDbTest, LoadingTakesTheTextsAndAppliesTheCaptions) {
    const fs::path file = root / "Offer.klt";
    auto written = mail::WriteTemplateFile(file, templateMail(), captions(), 1252);
    ASSERT_TRUE(written.ok) << written.message;
    // The written file must be readable and writable by its owner only.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A damaged template changes nothing.
    const std::string good = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Dropping the last byte makes the file too short to load, and the captions must keep their
    // default "Mail Address".
    std::ofstream(root / "cut.klt", std::ios::binary) << good.substr(0, good.size() - 1);
    EXPECT_FALSE(mail::LoadTemplate(root / "cut.klt", 1252, *data).ok);
    EXPECT_EQ(data->Captions()[0], "Mail Address");

    auto loaded = mail::LoadTemplate(file, 1252, *data);
    ASSERT_TRUE(loaded.ok) << loaded.detail;
    const MailDocument doc = templateMail();
    EXPECT_EQ(loaded.document.senderName, doc.senderName);
    EXPECT_EQ(loaded.document.textBody, doc.textBody);
    EXPECT_EQ(loaded.document.automaticTexts, doc.automaticTexts);
    // Server settings loaded from a template equal default-constructed settings.
    EXPECT_EQ(loaded.document.projectServer, mail::ProjectServerSettings());
    EXPECT_EQ(data->Captions(), captions());
    data->LoadFieldCaptions(); // read back from the caption table
    // Comparing again after the reload shows the captions reached the caption table and not only
    // the list in memory.
    for (int p = 1; p <= 20; ++p)
        EXPECT_EQ(data->Captions()[static_cast<size_t>(p - 1)], captions()[static_cast<size_t>(p - 1)]) << p;
}

TEST(TemplateFileTest, ListsTemplatesByName) {
    const fs::path folder = fs::temp_directory_path() / ("corvane-templates-" + std::to_string(::getpid()));
    // A folder named folder.klt must not count, nor may x.klt.bak, a bare .klt or notes.txt.
    // UPPER.KLT shows that the extension match ignores case.
    fs::create_directories(folder / "folder.klt");
    for (const char* name : {"Offer.klt", "x.klt.bak", "UPPER.KLT", ".klt", "notes.txt"})
        std::ofstream(folder / name) << "x";
    auto names = mail::ListTemplates(folder);
    // Sorted first because the order ListTemplates returns is not part of what is checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Offer", "UPPER"}));
    fs::remove_all(folder);

    EXPECT_EQ(mail::TemplateFolder("/data"), fs::path("/data/Template"));
    struct Row {
        const char* name;
        std::string typed;
        bool accepted;
    };
    const Row rows[] = {
        {"plain name", "Offer", true},
        {"blanks and dots", "My offer v1.2", true},
        {"empty", "", false},
        {"parent folder", "../Offer", false},
        {"absolute path", "/tmp/Offer", false},
        {"NUL", std::string("a\0b", 3), false},
    };
    // A typed name is accepted only when its path lands directly in the template folder. Empty
    // names, parent-relative names, absolute paths and embedded NUL characters give no value.
    for (const Row& row : rows) {
        auto path = mail::TemplatePath("/data/Template", row.typed);
        EXPECT_EQ(path.has_value(), row.accepted) << row.name;
        if (path) {
            EXPECT_EQ(path->parent_path(), fs::path("/data/Template")) << row.name;
        }
    }
}
