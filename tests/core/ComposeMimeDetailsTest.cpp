// What receivers and their parsers look at beyond the layout: pictures and files with any name, the
// Message-ID's domain and the List-Unsubscribe links, each read back by Python's email parser.
#include "ComposeFixture.h"

#include "compose/BuildMessage.h"
#include "compose/ListUnsubscribe.h"
#include "transmit/MessageInputs.h"

#include <set>

using namespace corvane;
using corvane::test::ComposeFixture;
using corvane::test::InspectMail;
using corvane::test::InspectMails;
using corvane::test::MailFacts;

namespace {

/// The picture names of the tests: beyond ASCII, with blanks, and a plain one.
const std::vector<std::string> PictureNames = {"café.png", "ロゴ ü.png", "my logo.png", "logo.png"};

/// Lines of a written mail longer than `limit` (CR LF excluded).
std::vector<std::string> LongLines(const std::string& mail, size_t limit) {
    // Walks the text line by line, cutting at each CR LF, and keeps only the lines longer than the
    // limit; a last line without CR LF is still checked because a missing break counts as the end
    // of the text.
    std::vector<std::string> lines;
    for (size_t start = 0; start < mail.size();) {
        const size_t end = std::min(mail.find("\r\n", start), mail.size());
        if (end - start > limit)
            lines.push_back(mail.substr(start, end - start));
        // Skips the CR LF; after the last line, start is past the end and the loop stops.
        start = end + 2;
    }
    return lines;
}

} // namespace

// Replaces the fixture's page with one that names its pictures in several spellings, and adds four
// pictures whose names exercise the encoding of file names and Content-IDs.
class ComposeNamesTest : public ComposeFixture {
protected:
    void SetUp() override {
        // The base SetUp must run first because it creates the folders and the page that are
        // overwritten here.
        ComposeFixture::SetUp();
        // The page as an editor writes it: some names as they are, some percent-encoded.
        write(preview / "index.html",
              "<html><body><p>Grüße</p>\r\n<img src=\"café.png\">"
              "<img src=\"%E3%83%AD%E3%82%B4%20%C3%BC.png\">\r\n"
              "<img src=\"my%20logo.png\"><td background=\"logo.png\"></body></html>\r\n");
        // Each picture gets its own size and seed (400 bytes with seed 5, 401 with seed 6, and so
        // on), so a part's hash shows exactly which file it carries.
        for (size_t i = 0; i < PictureNames.size(); ++i) {
            write(preview / PictureNames[i], binary(400 + i, static_cast<unsigned>(5 + i)));
            backdate(preview / PictureNames[i]);
        }
        // The page was rewritten after the fixture backdated it, so it needs backdating again.
        backdate(preview / "index.html");
    }

    // Turns the fixture's full input into one of the layouts under test: the flags drop the plain
    // body, the HTML template or the attachments.
    compose::MessageInput pictureInput(int charsetRow, bool plain, bool html, bool attachments) const {
        compose::MessageInput input = fullInput();
        input.charsetRow = charsetRow;
        if (!plain)
            input.plainBody.clear();
        if (!html)
            input.htmlTemplateName.clear();
        // Only the page and the four pictures, so every picture part in the mail comes from
        // PictureNames.
        input.htmlFiles = {"index.html"};
        input.htmlFiles.insert(input.htmlFiles.end(), PictureNames.begin(), PictureNames.end());
        input.attachments.clear();
        // With attachments the same four pictures are attached as well, so a layout can carry each
        // picture twice, once inline and once as an attachment.
        for (const std::string& name : attachments ? PictureNames : std::vector<std::string>())
            input.attachments.push_back((preview / name).string());
        return input;
    }
};

// Four layouts in three charsets, all parsed back in one batch; every picture part must carry one
// of the names and the bytes of that file, and with HTML the page's references must match the
// inline Content-IDs one to one.
TEST_F(ComposeNamesTest, PicturesWithAnyNameShowInEveryLayoutAndCharset) {
    struct Row {
        const char* name;
        int charsetRow;
        bool plain, html, attachments;
        const char* tree;
    };
    const Row rows[] = {
        {"HtmlShiftJis", 0, false, true, false,
         "multipart/related[text/html,image/png,image/png,image/png,image/png]"},
        {"HtmlAndPlainIso2022Jp", 1, true, true, false,
         "multipart/related[multipart/alternative[text/plain,text/html],image/png,image/png,image/png,image/"
         "png]"},
        {"HtmlPlainAndAttachmentsLatin2", 12, true, true, true,
         "multipart/mixed[multipart/related[multipart/alternative[text/plain,text/html],image/png,image/png,"
         "image/png,image/png],image/png,image/png,image/png,image/png]"},
        {"PlainAndAttachmentsShiftJis", 0, true, false, true,
         "multipart/mixed[text/plain,image/png,image/png,image/png,image/png]"},
    };
    std::vector<std::string> mails;
    for (const Row& row : rows)
        mails.push_back(compose(pictureInput(row.charsetRow, row.plain, row.html, row.attachments)));
    // One InspectMails call reads all the mails; facts[i] belongs to rows[i].
    const std::vector<MailFacts> facts = InspectMails(mails, root);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        MailFacts mail = facts[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mail["tree"], row.tree);
        EXPECT_EQ(mail["defects"], "");
        EXPECT_EQ(mail["header_ascii"], "1");
        EXPECT_EQ(mail["crlf"], "1");
        EXPECT_TRUE(mail["message-id"].ends_with("@example.com>")) << mail["message-id"];
        // Content-IDs of the inline pictures without their angle brackets, to be compared with the
        // references the parser found in the HTML part.
        std::set<std::string> contentIds;
        std::string references;
        for (int part = 0; part < std::stoi(mail["parts"]); ++part) {
            const std::string key = "part" + std::to_string(part) + ".";
            // The HTML part carries no file; its cid references are kept for the check after the
            // loop.
            if (mail[key + "type"] == "text/html") {
                references = mail[key + "cid_refs"];
                continue;
            }
            if (mail[key + "type"].starts_with("text/"))
                continue;
            const std::string name = mail[key + "filename"];
            ASSERT_NE(std::find(PictureNames.begin(), PictureNames.end(), name), PictureNames.end()) << name;
            EXPECT_EQ(mail[key + "sha256"], sha256(read(preview / name))) << name;
            const std::string cid = mail[key + "cid"];
            // Attached copies must not carry a Content-ID; only inline parts are referenced by the
            // page.
            if (mail[key + "disposition"] == "attachment") {
                EXPECT_EQ(cid, "") << name;
                continue;
            }
            if (name == "logo.png") {
                EXPECT_EQ(cid, "<logo.png>") << "a plain name keeps its own Content-ID";
            }
            // Names with blanks or characters beyond ASCII still need a Content-ID in brackets
            // with no blank or tab, since the page refers to it.
            ASSERT_TRUE(cid.starts_with("<") && cid.ends_with(">")) << cid;
            EXPECT_EQ(cid.find_first_of(" \t"), std::string::npos) << cid;
            contentIds.insert(cid.substr(1, cid.size() - 2));
        }
        // Four distinct inline ids show that no two pictures share one.
        if (row.html) {
            // Every reference of the page names one picture part, each picture once.
            EXPECT_EQ(contentIds.size(), PictureNames.size());
            std::set<std::string> referenced;
            // Splits the references joined by '|': "a|b" gives a, then b, and then start passes
            // the end. An empty string adds one empty entry.
            for (size_t start = 0; start <= references.size();) {
                const size_t end = std::min(references.find('|', start), references.size());
                referenced.insert(references.substr(start, end - start));
                start = end + 1;
            }
            EXPECT_EQ(referenced, contentIds) << references;
        }
    }
}

// Picture and attachment names with CR and LF inside must not begin a new header line; the parser
// must read the names with each break character replaced by an underscore.
TEST_F(ComposeNamesTest, LineBreaksInFileNamesNeverReachAHeader) {
    const std::string picture = "evil\r\nX-Injected: 1.png";
    const std::string attachment = "price\nBcc: victim@example.org.pdf";
    write(preview / picture, binary(300, 3));
    write(files / attachment, binary(300, 9));
    compose::MessageInput input = fullInput();
    input.htmlFiles = {"index.html", picture};
    input.attachments = {(files / attachment).string()};
    const std::string mail = compose(input);
    // Neither header-like fragment may begin a line in the raw mail.
    EXPECT_EQ(mail.find("\r\nX-Injected"), std::string::npos);
    EXPECT_EQ(mail.find("\r\nBcc"), std::string::npos);
    EXPECT_EQ(mail.find("\nX-Injected"), std::string::npos);
    MailFacts facts = InspectMail(mail, root);
    EXPECT_EQ(facts["defects"], "");
    // CR and LF each become one underscore, so the picture's CR LF turns into two; part2 is the
    // only picture and part3 is the attachment.
    EXPECT_EQ(facts["part2.filename"], "evil__X-Injected: 1.png");
    EXPECT_EQ(facts["part2.type"], "image/png");
    EXPECT_EQ(facts["part3.filename"], "price_Bcc: victim@example.org.pdf");
}

// MessageIdHost takes the domain after the sender's @, also from inside angle brackets after a
// display name, and falls back to the given host when there is no @, nothing after it, a bracketed
// literal, or a domain that is not a valid name.
TEST(ComposeHeaderIdTest, TheMessageIdTakesTheSendersDomain) {
    struct Row {
        const char* sender;
        const char* host;
    };
    // Domains beyond ASCII come back in IDNA form, but a domain is refused when its wide
    // punctuation or wide blank would turn into an ASCII separator.
    const Row rows[] = {
        {"sales@example.com", "example.com"},
        {"Sales Team <news@mail.example.org>", "mail.example.org"},
        {"no-domain", "smtp.example.net"},
        {"trailing@", "smtp.example.net"},
        {"literal@[192.0.2.1]", "smtp.example.net"},
        {"umlaut@bücher.example", "xn--bcher-kva.example"}, // written as IDNA
        {"Tōkyō <info@日本.example>", "xn--wgv71a.example"},
        {"blank@bü cher.example", "smtp.example.net"}, // no valid domain name
        {"comma@bü.de，evil.com", "smtp.example.net"}, // full-width punctuation would become ASCII
        {"space@bü.de　SIZE=1", "smtp.example.net"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(compose::MessageIdHost(row.sender, "smtp.example.net"), row.host) << row.sender;
}

class ComposeListUnsubscribeTest : public ComposeFixture {};

// Each offer is composed into a full mail. The parsed List-Unsubscribe and List-Unsubscribe-Post
// values must equal the expected ones: the mailbox comes first as a mailto link with the keyword
// as its subject, then the https link, and the One-Click post header appears only when that link
// is present.
TEST_F(ComposeListUnsubscribeTest, LinksAreOfferedAsSetAndParseBack) {
    struct Row {
        const char* name;
        compose::ListUnsubscribe offer;
        std::string header; // unfolded; empty: no header
        std::string post;
    };
    // The https address ends in a blank, which the header must carry as %20; the twenty x's make
    // the header long enough to need folding.
    const std::string https = "https://example.com/unsubscribe?list=7&id=" + std::string(20, 'x') + " y";
    const std::string httpsEncoded =
        "https://example.com/unsubscribe?list=7&id=" + std::string(20, 'x') + "%20y";
    // A keyword beyond ASCII is percent-encoded in the link, with its outer blanks left out; HTTPS
    // in capitals is accepted, while a plain http address produces neither header.
    const Row rows[] = {
        {"MailboxAndKeyword",
         {"stop@example.com", "unsubscribe", ""},
         "<mailto:stop@example.com?subject=unsubscribe>",
         ""},
        {"NamedMailboxAndKeywordBeyondAscii",
         {"Stop Desk <stop+list@example.com>", " 配信 停止 ", ""},
         "<mailto:stop+list@example.com?subject=%E9%85%8D%E4%BF%A1%20%E5%81%9C%E6%AD%A2>",
         ""},
        {"MailboxWithoutKeyword", {"stop@example.com", "", ""}, "<mailto:stop@example.com>", ""},
        {"MailboxAndOneClickAddress",
         {"stop@example.com", "REMOVE", https},
         "<mailto:stop@example.com?subject=REMOVE>, <" + httpsEncoded + ">",
         "List-Unsubscribe=One-Click"},
        {"OneClickAddressOnly",
         {"", "REMOVE", "HTTPS://example.com/u"},
         "<HTTPS://example.com/u>",
         "List-Unsubscribe=One-Click"},
        {"PlainHttpIsNotOffered", {"", "REMOVE", "http://example.com/u"}, "", ""},
        {"NothingSet", {}, "", ""},
    };
    std::vector<std::string> mails;
    for (const Row& row : rows) {
        compose::MessageInput input = fullInput();
        input.listUnsubscribe = row.offer;
        mails.push_back(compose(input));
    }
    const std::vector<MailFacts> facts = InspectMails(mails, root);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        MailFacts mail = facts[i];
        EXPECT_EQ(mail["list-unsubscribe"], rows[i].header);
        EXPECT_EQ(mail["list-unsubscribe-post"], rows[i].post);
        EXPECT_EQ(mail["defects"], "");
        EXPECT_EQ(mail["header_ascii"], "1");
        // Only the header block, up to the first empty line.
        const std::string head = mails[i].substr(0, mails[i].find("\r\n\r\n"));
        // A folded header must break somewhere else, never between the two links.
        for (const std::string& line : LongLines(head, 78))
            EXPECT_EQ(line.find(">, <"), std::string::npos) << "not folded between the links: " << line;
    }
}

// MakeSendRequest copies the three unsubscribe settings into the request, and SingleMessageInput
// passes them on into the message input.
TEST(ListUnsubscribeSettingsTest, TheSettingsDecideWhatEveryMailOffers) {
    settings::Settings settings;
    settings.unsubscribeStopMail = "stop@example.com";
    settings.unsubscribeEmailSubjectIncluding = "REMOVE";
    settings.listUnsubscribeUrl = "https://example.com/u";
    mail::MailDocument document;
    transmit::SendRequest request =
        transmit::MakeSendRequest(document, settings, {}, 0, "/tmp", "/tmp/log.txt");
    const compose::ListUnsubscribe expected{"stop@example.com", "REMOVE", "https://example.com/u"};
    EXPECT_EQ(request.listUnsubscribe, expected);
    EXPECT_EQ(transmit::SingleMessageInput(request).listUnsubscribe, expected);

    // With the switch off the message input gets an empty offer; only the input is checked here,
    // not the request.
    settings.listUnsubscribe = false;
    request = transmit::MakeSendRequest(document, settings, {}, 0, "/tmp", "/tmp/log.txt");
    EXPECT_EQ(transmit::SingleMessageInput(request).listUnsubscribe, compose::ListUnsubscribe{});
}
