// Mail project files: the byte layout, the round trip with a real database and HTML files, and the
// refusal of damaged files without any change to the mail, the preview folder or the database.
#include "mail/ProjectFile.h"
#include "DbFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

namespace fs = std::filesystem;
using namespace corvane;
using mail::MailDocument;

namespace {

// The code page number used by most encodes and parses below.
constexpr int Cp1252 = 1252;

// Big- and little-endian building blocks, written from the format description independently of the code.
struct Bytes {
    // Appends bytes in a chosen byte order. Each call returns *this so that a whole record can be
    // written as one chain.
    std::string s;
    Bytes& raw(std::string_view v) {
        s.append(v);
        return *this;
    }
    Bytes& byte(unsigned v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& be16(unsigned v) { return byte(v >> 8).byte(v & 0xFF); }
    Bytes& be32(std::uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    Bytes& le16(unsigned v) { return byte(v & 0xFF).byte(v >> 8); }
    Bytes& le32(std::uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
    // Writes v and then pads it with NULs up to size bytes; v must be no longer than size.
    Bytes& field(std::string_view v, size_t size) {
        s.append(v);
        s.append(size - v.size(), '\0');
        return *this;
    }
    Bytes& zeros(size_t n) { return field({}, n); }
    // FF, FFFE, length, UTF-16LE units given as numbers.
    Bytes& utf16(const std::vector<unsigned>& units) {
        byte(0xFF).le16(0xFFFE);
        if (units.size() < 255)
            byte(static_cast<unsigned>(units.size()));
        else
            byte(0xFF).le16(static_cast<unsigned>(units.size()));
        for (unsigned u : units)
            le16(u);
        return *this;
    }
};

// Widens each character to a single unit, which is correct only for ASCII text.
std::vector<unsigned> ascii(std::string_view text) {
    return std::vector<unsigned>(text.begin(), text.end());
}

void writeFile(const fs::path& path, std::string_view data) {
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string randomBytes(size_t n) {
    // The fixed seed 7 yields the same bytes on every run, so the hand-built file stays
    // reproducible.
    std::mt19937 gen(7);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(gen());
    return out;
}

// The 300 repeated 'a's compress well, so this file is stored packed.
const std::string IndexHtml = "<html><body>" + std::string(300, 'a') + "</body></html>";
const std::string Picture = randomBytes(500); // zlib cannot shrink it

// The mail of the byte-layout test, every field set.
MailDocument fullDocument() {
    MailDocument d;
    d.senderAddress = "a@example.com";
    d.senderName = "J\u00f6rg";
    d.subject = "Gr\u00fc\u00dfe";
    d.recipient = "[[Mail Address]]";
    d.textBody = "Hello\r\n";
    d.projectServer.smtpServer = "smtp.example.com";
    d.projectServer.popServer = "pop.example.com";
    d.projectServer.password = "abc";
    d.projectServer.userId = "me";
    d.timer.isSet = true;
    d.timer.dateSet = true;
    d.timer.scheduled = mail::LocalDateTime{2025, 12, 31, 10, 0, 0};
    d.timer.hour = 10;
    d.timer.headerTime = 1;
    d.attachments = {"/tmp/a.pdf", "/tmp/b.txt"};
    d.htmlTemplate = "Offer";
    d.htmlFileList = {"index.html", "pic.png"};
    d.automaticTexts[0].text = "Dear \U0001F600";
    d.automaticTexts[0].conditional = true;
    d.automaticTexts[0].condition = mail::AutomaticText::Include;
    d.automaticTexts[0].fieldName = "Name";
    d.automaticTexts[0].compareText = "x";
    d.automaticTexts[1].text = std::string(300, 'a');
    return d;
}

// The file of fullDocument() built by hand from the byte tables, with a stand-in database block.
std::string handBuiltProject(const std::string& databaseBlock) {
    Bytes b;
    // Header: the tag, the byte lengths of sender address (13), sender name (4), subject (5) and
    // recipient (16) as 16-bit values, and the body length (7) as 32-bit. The lengths count
    // code-page bytes, so "J\xF6rg" is 4, not the 5 UTF-8 bytes.
    b.raw("mlDD").be16(13).be16(4).be16(5).be16(16).be32(7);
    b.raw("a@example.com")
        .raw("J\xF6rg")
        .raw("Gr\xFC\xDF"
             "e")
        .raw("[[Mail Address]]")
        .raw("Hello\r\n");
    // After 256 zero bytes come the four project server fields, each 256 bytes. The password field
    // holds what the writer stores for "abc", not the typed text.
    b.zeros(256)
        .field("smtp.example.com", 256)
        .field("pop.example.com", 256)
        .field("362616", 256)
        .field("me", 256);
    b.raw("CPG1").be32(1252).zeros(332); // the code page of the texts, where an older writer left zeros
    // The timer flags, scheduled date and time, and header-time setting, each as a big-endian
    // 16-bit value.
    b.be16(1).be16(1).be16(2025).be16(12).be16(31).be16(10).be16(0).be16(0).be16(1);
    // Attachments are tagged with the platform "win", followed by a count and one 256-byte path
    // each.
    b.raw("win").be32(2).field("/tmp/a.pdf", 256).field("/tmp/b.txt", 256);
    // The template name and the number of FILE records that follow it.
    b.field("Offer", 256).be32(2);
    // An output buffer as large as the input is enough only because IndexHtml compresses. compress
    // shrinks packedLength to the bytes it actually used.
    std::string packed(IndexHtml.size(), '\0');
    uLongf packedLength = packed.size();
    EXPECT_EQ(::compress(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                         reinterpret_cast<const Bytef*>(IndexHtml.data()), IndexHtml.size()),
              Z_OK);
    // A FILE record: a 256-byte name, a flag byte, the packed length, the original length, and
    // then the packed bytes.
    b.raw("FILE").field("index.html", 256).byte(0).be32(packedLength).be32(IndexHtml.size());
    b.raw(std::string_view(packed).substr(0, packedLength));
    // The picture is stored unpacked, so the packed and original lengths are both 500.
    b.raw("FILE").field("pic.png", 256).byte(0xFB).be32(500).be32(500).raw(Picture); // Z_BUF_ERROR, stored
    b.raw(databaseBlock);
    // Three automatic-text records follow, each with three little-endian numbers, the text, a flag
    // byte and two more strings. U+1F600 is written as the surrogate pair D83D DE00.
    b.le32(3);
    b.le32(1).le32(1).le32(0).utf16({'D', 'e', 'a', 'r', ' ', 0xD83D, 0xDE00}).byte(1);
    b.utf16(ascii("Name")).utf16(ascii("x"));
    b.le32(1).le32(0).le32(1).utf16(ascii(std::string(300, 'a'))).byte(0).utf16({}).utf16({});
    b.le32(1).le32(0).le32(2).utf16({}).byte(0).utf16({}).utf16({});
    return b.s;
}

// A database block: the tag, a little-endian length of 4, and four bytes of content.
const std::string FakeDatabaseBlock = std::string("DBYH\x04\0\0\0", 8) + "FAKE";

// Writes the fixed block and counts its calls when given a counter, which lets a test show that a
// refused save never reaches the database.
mail::DatabaseBlockWriter fakeDatabase(int* calls = nullptr) {
    return [calls](std::ostream& out) {
        if (calls)
            ++*calls;
        out << FakeDatabaseBlock;
        return true;
    };
}

// Adds an HTML preview folder under the fixture's root, the folder every encode and open uses.
class ProjectFileTest : public test::DbFixture {
protected:
    fs::path html;
    void SetUp() override {
        DbFixture::SetUp();
        html = root / "preview";
        fs::create_directories(html);
    }
    // Encodes with the fake database and fails the test, showing the error, if encoding is
    // refused.
    std::string encode(const MailDocument& d, int codePage = Cp1252) {
        std::string bytes, error;
        EXPECT_TRUE(mail::EncodeMailFile(d, codePage, html, fakeDatabase(), bytes, error)) << error;
        return bytes;
    }
};

} // namespace

TEST_F(ProjectFileTest, WritesAndReadsTheByteLayout) {
    writeFile(html / "index.html", IndexHtml);
    writeFile(html / "pic.png", Picture);
    const MailDocument doc = fullDocument();
    const std::string expected = handBuiltProject(FakeDatabaseBlock);
    const std::string written = encode(doc);
    ASSERT_EQ(written.size(), expected.size());
    // Compares with EXPECT_TRUE so a failure reports only the first differing offset instead of
    // printing two binary strings.
    EXPECT_TRUE(written == expected)
        << "first difference at byte "
        << std::mismatch(written.begin(), written.end(), expected.begin()).first - written.begin();

    std::string why;
    auto parsed = mail::ParseMailFile(expected, Cp1252, &why);
    ASSERT_TRUE(parsed) << why;
    EXPECT_EQ(parsed->kind, mail::MailFileKind::Project);
    EXPECT_EQ(parsed->document, doc);
    ASSERT_EQ(parsed->htmlFiles.size(), 2u);
    EXPECT_EQ(parsed->htmlFiles[0].data, IndexHtml);
    EXPECT_EQ(parsed->htmlFiles[1].data, Picture);
    // databaseOffset points at the database tag inside the file, not at its contents.
    EXPECT_EQ(expected.substr(*parsed->databaseOffset, 4), "DBYH");
}

TEST_F(ProjectFileTest, AcceptsTheVariantsOfOtherWriters) {
    const std::string base = handBuiltProject(FakeDatabaseBlock);
    // Offsets in the unchanged file that the variants below patch or cut at.
    const size_t attachmentTag = base.find("win");
    const size_t dbTag = base.find("DBYH");
    struct Row {
        const char* name;
        std::function<std::string()> file;
        std::function<void(const mail::ParsedMailFile&)> check;
    };
    const Row rows[] = {
        {"attachments of another platform are skipped",
         [&] { return std::string(base).replace(attachmentTag, 3, "lnx"); },
         [](const mail::ParsedMailFile& p) {
             EXPECT_TRUE(p.document.attachments.empty());
             EXPECT_EQ(p.document.htmlTemplate, "Offer");
             EXPECT_EQ(p.document.automaticTexts[1].text, std::string(300, 'a'));
         }},
        {"a database running to the end of the file",
         [&] { return base.substr(0, dbTag) + "DBYF" + "whole database"; },
         [](const mail::ParsedMailFile& p) {
             EXPECT_TRUE(p.databaseOffset);
             EXPECT_EQ(p.document.automaticTexts, mail::NewAutomaticTexts());
         }},
        {"no database block",
         [&] { return base.substr(0, dbTag) + base.substr(dbTag + FakeDatabaseBlock.size()); },
         [](const mail::ParsedMailFile& p) {
             EXPECT_FALSE(p.databaseOffset);
             EXPECT_EQ(p.document.automaticTexts[0].compareText, "x");
         }},
        {"a record with another tag is skipped",
         [&] { return std::string(base).replace(base.find("FILEpic.png"), 4, "ANY "); },
         [](const mail::ParsedMailFile& p) {
             ASSERT_EQ(p.htmlFiles.size(), 1u);
             EXPECT_EQ(p.document.htmlFileList, std::vector<std::string>{"index.html"});
         }},
        {"the body ends at its first NUL byte",
         [&] { return std::string(base).replace(base.find("Hello\r\n"), 7, std::string("Hel\0o\r\n", 7)); },
         [](const mail::ParsedMailFile& p) { EXPECT_EQ(p.document.textBody, "Hel"); }},
    };
    for (const Row& row : rows) {
        std::string why;
        auto parsed = mail::ParseMailFile(row.file(), Cp1252, &why);
        ASSERT_TRUE(parsed) << row.name << ": " << why;
        row.check(*parsed);
    }
}

// Offset 1620 is 256 + 4*256 for the server block plus 4 + 4 + 332 for the code-page record, with
// all texts empty. With the date set but no time, the date fields are 0 and the hour, minute and
// second are each FFFF.
TEST_F(ProjectFileTest, StoresNoTimeAs65535AndReadsItBackAsUnset) {
    MailDocument doc;
    doc.timer.dateSet = true;
    const std::string bytes = encode(doc);
    const size_t timer = 16 + 1620; // no texts
    EXPECT_EQ(bytes.substr(timer, 18), std::string("\0\0\0\1\0\0\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\0\0", 18));
    auto parsed = mail::ParseMailFile(bytes, Cp1252);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->document.timer, doc.timer);
}

TEST_F(ProjectFileTest, MailWithoutHtmlBodyStoresNoFiles) {
    writeFile(html / "index.html", IndexHtml); // left over in the folder
    MailDocument doc;
    const std::string bytes = encode(doc);
    // 1638 is the 1620 above plus the 18 timer bytes. Then come "win" and a zero attachment count.
    // The empty template name and a file count of 0 fill 260 zeros, and the database follows
    // directly, even with index.html left in the folder.
    const size_t htmlBlock = 16 + 1638 + 3 + 4;
    EXPECT_EQ(bytes.substr(htmlBlock, 260), std::string(260, '\0'));
    EXPECT_EQ(bytes.substr(htmlBlock + 260, 4), "DBYH");
}

// Each row records the page that should end up in the file: the writer's own page, or 65001 when
// that page lacks a character. Every reading page must then yield the original text.
TEST_F(ProjectFileTest, TextsComeBackAsWrittenWhateverCodePageReadsThem) {
    // Written in one code page and read where another is selected, the texts stay what they were; a code
    // page that lacks a character stores the texts in UTF-8 instead of "?".
    struct Row {
        const char* name;
        int writtenWith;
        std::string text;
        int stored;
    };
    const Row rows[] = {
        {"Japanese in Shift_JIS", 932, "\u65e5\u672c\u8a9e\uff71", 932},
        {"Latin-1 letters", 1252, "Gr\u00fc\u00dfe \u00a5", 1252},
        {"Cyrillic", 1251, "\u041f\u0440\u0438\u0432\u0435\u0442", 1251},
        {"Romanian s and t with comma below, lacking in 1250", 1250, "\u0219i \u021b", 65001},
        {"an emoji, lacking in GB18030's code page", 936, "\u4f60\u597d \U0001F600", 65001},
        {"a Greek final sigma, lacking in 932", 932, "\u03bb\u03cc\u03b3\u03bf\u03c2", 65001},
        {"UTF-8", 65001, "\u00fc \u65e5 \U0001F600", 65001},
    };
    for (const Row& row : rows) {
        MailDocument doc;
        doc.senderName = row.text;
        doc.subject = "Re: " + row.text;
        doc.textBody = row.text + "\r\n";
        const std::string bytes = encode(doc, row.writtenWith);
        for (const int readWith : {932, 1252, 1250, 65001}) {
            auto parsed = mail::ParseMailFile(bytes, readWith);
            ASSERT_TRUE(parsed) << row.name;
            EXPECT_EQ(parsed->document.senderName, doc.senderName) << row.name << " read with " << readWith;
            EXPECT_EQ(parsed->document.subject, doc.subject) << row.name << " read with " << readWith;
            EXPECT_EQ(parsed->document.textBody, doc.textBody) << row.name << " read with " << readWith;
            EXPECT_EQ(parsed->textCodePage, row.stored) << row.name;
        }
    }
}

TEST_F(ProjectFileTest, ALookAlikeOfTheCodePageKeepsIt) {
    // The wave dash that Japanese input methods type is written as 932's own wave dash, as ever: the
    // file stays readable in Shift_JIS by every reader.
    MailDocument doc;
    // U+301C goes in, and U+FF5E comes back, with the page kept at 932 instead of switching to
    // UTF-8.
    doc.subject = "10\u301c12\u6642";
    auto parsed = mail::ParseMailFile(encode(doc, 932), 932);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->textCodePage, 932);
    EXPECT_EQ(parsed->document.subject, "10\uff5e12\u6642");
}

TEST_F(ProjectFileTest, AFileWithoutItsCodePageIsReadWithTheOneSelected) {
    MailDocument doc;
    doc.senderName = "\u00a5en"; // 0xA5 in windows-1252
    std::string bytes = encode(doc, 1252);
    // 16 header bytes, plus the three-byte sender name as stored, plus 1280 for the server block,
    // locate the "CPG1" record.
    const size_t record = 16 + doc.senderName.size() - 1 + 1280; // "¥" is one byte in the file
    ASSERT_EQ(bytes.substr(record, 4), "CPG1");
    bytes.replace(record, 8, std::string(8, '\0')); // as an older writer left it
    // With the record zeroed, the bytes are decoded in the page selected for reading, so the 1252
    // byte comes back as a 1250 letter.
    auto parsed = mail::ParseMailFile(bytes, 1250);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->document.senderName, "\u0104en"); // 0xA5 is A with ogonek in windows-1250
    EXPECT_EQ(parsed->textCodePage, 1250);
    // A record naming an unknown page falls back to the selected page in the same way.
    bytes.replace(record, 8, std::string("CPG1\0\0\x30\x39", 8)); // 12345: no code page; the same rule
    parsed = mail::ParseMailFile(bytes, 1250);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->document.senderName, "\u0104en");
}

TEST_F(ProjectFileTest, RefusesTextsThatDoNotFitTheirFields) {
    struct Row {
        const char* name;
        std::function<void(MailDocument&)> change;
        const char* message;
    };
    // Each row oversteps one limit by one. The subject length is 16 bits, so 65536 is too long; a
    // 256-byte path or server field leaves room for at most 255.
    const Row rows[] = {
        {"subject", [](MailDocument& d) { d.subject = std::string(65536, 's'); }, "The subject"},
        {"recipient", [](MailDocument& d) { d.recipient = std::string(65536, 'r'); }, "The recipient"},
        {"SMTP server", [](MailDocument& d) { d.projectServer.smtpServer = std::string(256, 'h'); },
         "The project's SMTP server"},
        {"password", [](MailDocument& d) { d.projectServer.password = std::string(128, 'p'); },
         "The project's POP3 password"},
        {"attachment path", [](MailDocument& d) { d.attachments = {"/" + std::string(255, 'a')}; },
         "The path of the attachment"},
        {"HTML template name", [](MailDocument& d) { d.htmlTemplate = std::string(256, 't'); },
         "The HTML template name"},
        {"scheduled time",
         [](MailDocument& d) { d.timer.scheduled = mail::LocalDateTime{2025, 13, 1, 0, 0, 0}; },
         "The scheduled time"},
    };
    for (const Row& row : rows) {
        MailDocument doc;
        row.change(doc);
        std::string bytes, error;
        int databaseCalls = 0;
        EXPECT_FALSE(mail::EncodeMailFile(doc, Cp1252, html, fakeDatabase(&databaseCalls), bytes, error))
            << row.name;
        // rfind at 0 is a prefix test: the error must start with the name of the failing field.
        EXPECT_EQ(error.rfind(row.message, 0), 0u) << row.name << ": " << error;
        // Refusal happens before the database writer runs, so no database state is committed for a
        // file that is never written.
        EXPECT_EQ(databaseCalls, 0) << row.name << ": the database is not committed for a refused save";
    }
    // The limits themselves fit.
    MailDocument doc;
    doc.subject = std::string(65535, 's');
    doc.projectServer.password = std::string(127, 'p');
    doc.projectServer.smtpServer = std::string(255, 'h');
    auto parsed = mail::ParseMailFile(encode(doc), Cp1252);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->document.projectServer, doc.projectServer);
    EXPECT_EQ(parsed->document.subject.size(), 65535u);
}

TEST_F(ProjectFileTest, EveryTruncatedFileIsRefused) {
    const std::string base = handBuiltProject(FakeDatabaseBlock);
    // Cutting the file at every length from 0 up to one byte short must fail; no prefix may parse
    // as a smaller valid file.
    for (size_t length = 0; length < base.size(); ++length)
        ASSERT_FALSE(mail::ParseMailFile(std::string_view(base).substr(0, length), Cp1252))
            << "cut after " << length << " bytes";
}

TEST_F(ProjectFileTest, SavesAndOpensWithDatabaseAndHtmlFiles) {
    insert("ann@example.com", "Ann");
    insert("bob@example.com", "Bob");
    writeFile(html / "index.html", IndexHtml);
    writeFile(html / "pic.png", Picture);
    const MailDocument doc = fullDocument();
    const fs::path project = root / "mail.kly";
    auto saved = mail::SaveMailFile(project, doc, Cp1252, html, *data);
    ASSERT_TRUE(saved.ok) << saved.message << " " << saved.detail;
    // The saved project is readable and writable by its owner only.
    EXPECT_EQ(fs::status(project).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(data->Ready()) << "attached again after the copy";

    // Change everything the open replaces.
    insert("carl@example.com");
    ASSERT_NO_THROW(data->DbCommit(false));
    fs::remove(html / "pic.png");
    writeFile(html / "stray.txt", "x");
    const fs::path oldWorkingFile = data->WorkingPath();

    auto opened = mail::OpenMailFile(project, Cp1252, html, *data);
    ASSERT_TRUE(opened.ok) << opened.detail;
    EXPECT_EQ(opened.kind, mail::MailFileKind::Project);
    MailDocument read = opened.document;
    // The file list is sorted before comparing, so the test does not depend on the order the files
    // come back in.
    std::sort(read.htmlFileList.begin(), read.htmlFileList.end());
    EXPECT_EQ(read, doc);
    EXPECT_EQ(readFile(html / "index.html"), IndexHtml);
    EXPECT_EQ(readFile(html / "pic.png"), Picture);
    EXPECT_FALSE(fs::exists(html / "stray.txt"));
    // The preview folder ends with exactly the two saved files; no stray or staging entries
    // remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(html), fs::directory_iterator()), 2) << "no staging left";
    ASSERT_TRUE(data->Ready());
    EXPECT_EQ(data->CountRecords(), 2);
    EXPECT_TRUE(data->AddressExists("bob@example.com"));
    EXPECT_FALSE(fs::exists(oldWorkingFile)) << "the replaced working file is deleted";
}

TEST_F(ProjectFileTest, DamagedFilesChangeNothing) {
    insert("ann@example.com", "Ann");
    writeFile(html / "index.html", IndexHtml);
    MailDocument doc = fullDocument();
    doc.htmlFileList = {"index.html"};
    const fs::path project = root / "good.kly";
    ASSERT_TRUE(mail::SaveMailFile(project, doc, Cp1252, html, *data).ok);
    const std::string good = readFile(project);
    const size_t htmlBlock = good.find("Offer");
    const size_t record = good.find("FILEindex.html");
    const size_t database = good.find("DBYH");
    // The automatic texts start after the 8-byte database header plus the database length, read
    // here as little-endian.
    const size_t texts = database + 8 +
                         (static_cast<unsigned char>(good[database + 4]) |
                          static_cast<unsigned char>(good[database + 5]) << 8 |
                          static_cast<unsigned char>(good[database + 6]) << 16 |
                          static_cast<unsigned char>(good[database + 7]) << 24);
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // Returns a copy of the good file with bytes overwritten at the given offset.
    auto put = [&](size_t at, const std::string& bytes) {
        return std::string(good).replace(at, bytes.size(), bytes);
    };
    struct Row {
        const char* name;
        std::string file;
        const char* reason = ""; // part of the detail
    };
    // The offsets follow the FILE record layout: the name at +4, the flag at +260, the packed
    // length at +261, the original length at +265 and the data at +269. The first automatic-text
    // string starts at texts+16, after the count and three numbers.
    const Row rows[] = {
        {"empty file", ""},
        {"unknown kind", put(3, "Z")},
        {"a kind that cannot be read", put(3, "B")},
        {"text body longer than the file", put(12, be32(0xFFFFFFFF))},
        {"attachment count past the end", put(good.find("win") + 3, be32(0x01000000))},
        {"HTML file count past the end", put(htmlBlock + 256, be32(0xFFFFFFFF))},
        {"HTML data length past the end", put(record + 261, be32(0x7FFFFFFF))},
        {"HTML size no compression can reach", put(record + 265, be32(0xFFFFFFF0))},
        {"HTML data that does not decompress", put(record + 269, "\xFF\xFF\xFF\xFF")},
        {"HTML file name with a folder", put(record + 4, std::string("../x\0", 5))},
        {"HTML file name that is an absolute path", put(record + 4, std::string("/tmp/x\0", 7))},
        {"HTML file name \"..\"", put(record + 4, std::string("..\0", 3))},
        {"HTML file name with a line break", put(record + 4, std::string("x\r\nX-Injected: 1.png\0", 21)),
         "control character"},
        {"attachment path with a line break",
         put(good.find("win") + 7, std::string("/tmp/a\nBcc: b.pdf\0", 18)), "control character"},
        {"database length past the end", put(database + 4, "\xFF\xFF\xFF\x7F")},
        {"database that the engine refuses", put(database + 8, std::string(4096, '\x55'))},
        {"automatic-text count past the end", put(texts, "\xFF\xFF\xFF\x0F")},
        {"automatic-text marker", put(texts + 4, "\x02")},
        {"automatic-text string length past the end", put(texts + 16, "\xFF\xFE\xFF\xFF\xFF\xFF")},
        {"cut inside the database", good.substr(0, database + 1000)},
        {"cut inside the automatic texts", good.substr(0, good.size() - 3)},
    };
    // A file the open must not touch. Together with index.html it makes two entries, and that
    // count must hold after every refused open.
    const std::string ioSentinel = "keep me";
    writeFile(html / "sentinel.txt", ioSentinel);
    const fs::path workingFile = data->WorkingPath();
    ASSERT_NO_THROW(data->DbCommit(false));
    for (const Row& row : rows) {
        const fs::path damaged = root / "damaged.kly";
        writeFile(damaged, row.file);
        auto opened = mail::OpenMailFile(damaged, Cp1252, html, *data);
        EXPECT_FALSE(opened.ok) << row.name;
        EXPECT_EQ(opened.message, "This file cannot be opened.") << row.name;
        EXPECT_FALSE(opened.detail.empty()) << row.name;
        EXPECT_NE(opened.detail.find(row.reason), std::string::npos) << row.name << ": " << opened.detail;
        EXPECT_EQ(readFile(html / "sentinel.txt"), ioSentinel) << row.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(html), fs::directory_iterator()), 2) << row.name;
        ASSERT_TRUE(data->Ready()) << row.name;
        // A refused open must keep the same working database file attached.
        EXPECT_EQ(data->WorkingPath(), workingFile) << row.name;
        EXPECT_TRUE(data->AddressExists("ann@example.com")) << row.name;
    }
    // The state folder holds only the working file, so no copy from a refused database remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "state"), fs::directory_iterator()), 1)
        << "no working copy of a refused database is left behind";
}

TEST_F(ProjectFileTest, ReadsOlderMailFiles) {
    Bytes b;
    // Older layout: the five be16 lengths 3, 1, 1, 1 and 2 match "a@b", "N", "S", "R" and "hi",
    // followed by a fixed 6740-byte block.
    b.raw("mlDA").be16(3).be16(1).be16(1).be16(1).be16(2).raw("a@bNSRhi");
    std::string block(6740, '\0');
    auto at = [&](size_t offset, std::string_view text) { block.replace(offset, text.size(), text); };
    at(256, "unused");
    at(5376, "smtp.old");
    at(5632, "pop.old");
    at(5888, "plain");
    at(6144, "olduser");
    b.raw(block);
    auto parsed = mail::ParseMailFile(b.s, Cp1252);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, mail::MailFileKind::OldMail);
    EXPECT_EQ(parsed->document.senderAddress, "a@b");
    EXPECT_EQ(parsed->document.textBody, "hi");
    const auto& s = parsed->document.projectServer;
    EXPECT_EQ(std::tie(s.smtpServer, s.popServer, s.password, s.userId),
              std::tie("smtp.old", "pop.old", "plain", "olduser"));
}

TEST_F(ProjectFileTest, CommandLineCreatesAndShowsAProject) {
    insert("ann@example.com", "Ann");
    const fs::path database = root / "list.klb";
    ASSERT_NO_THROW(data->DbSaveAs(database));
    writeFile(html / "index.html", IndexHtml);
    writeFile(root / "body.txt", "Hello [[Name]]\n");
    fs::create_directories(root / "data");
    const fs::path project = root / "out.kly";
    // Runs the command-line tool with its own state and data folders so the user's setup is never
    // touched. stderr is discarded. The result is the exit status, or -1 when the process did not
    // exit normally.
    auto run = [&](const std::string& args, std::string& out) {
        std::string command = "XDG_STATE_HOME='" + (root / "cli-state").string() +
                              "' '" CORVANE_BIN_DIR "/corvane-cli' --data-dir '" + (root / "data").string() +
                              "' " + args + " 2>/dev/null </dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        out.clear();
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    ASSERT_EQ(run("project create '" + project.string() +
                      "' --sender-address a@example.com --sender-name 'J\u00f6rg'"
                      " --recipient '[[Mail Address]]' --subject Hi --body-file '" +
                      (root / "body.txt").string() + "' --html-dir '" + html.string() + "' --db '" +
                      database.string() + "' --charset windows-1250",
                  out),
              0);
    // Read back with a different --charset, the name still matches, because the project records
    // its own code page.
    ASSERT_EQ(run("--json project show '" + project.string() + "' --charset 14", out), 0);
    EXPECT_NE(out.find("\"sender_name\":\"J\u00f6rg\",\"recipient\":\"[[Mail Address]]\",\"subject\":\"Hi\","
                       "\"body\":\"Hello [[Name]]\\n\""),
              std::string::npos)
        << out;
    // The template name reported is the last part of the --html-dir path.
    EXPECT_NE(out.find("\"html_template\":\"preview\",\"html_files\":[{\"name\":\"index.html\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"records\":1}"), std::string::npos) << out;
    // Exit status 2 means refusal: an existing project is never overwritten, and a database file
    // is not shown as a project.
    EXPECT_EQ(run("project create '" + project.string() +
                      "' --sender-address a --sender-name n --recipient r"
                      " --subject s",
                  out),
              2)
        << "an existing project is not replaced";
    EXPECT_EQ(run("project show '" + database.string() + "'", out), 2) << "a database is no project";
}
