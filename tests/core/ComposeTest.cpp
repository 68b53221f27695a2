/*
 * Checks message assembly from end to end. Mails are built from fixture inputs and serialized,
 * then read back in one batch through InspectMails, whose facts (part tree, charsets, transfer
 * encodings, headers, hashes and texts) are compared with the expected rows. Layout tests vary
 * which of the plain body, HTML template and attachments are present, and header tests vary
 * charset rows, line breaks in values and how recipients are split. Other tests call single
 * functions directly: reference rewriting in HTML, Message-ID making, the Date header under
 * several time zones, and text encoding with and without a piece memo, checked against the charset
 * converter.
 */
#include "ComposeFixture.h"

#include "charset/CharsetTable.h"
#include "charset/Conversion.h"
#include "compose/BuildMessage.h"
#include "compose/CharsetText.h"
#include "compose/HeaderEncoder.h"

#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>

using namespace corvane;
using corvane::test::ComposeFixture;
using corvane::test::InspectMail;
using corvane::test::InspectMails;
using corvane::test::MailFacts;

namespace {

/// The header block of a written mail, line by line.
std::vector<std::string> HeaderLines(const std::string& mail) {
    // Cuts at the first empty line and splits what comes before it at each CR LF; the condition
    // start <= size pushes the last line, which has no CR LF after the cut, and an empty head
    // yields one empty line.
    std::vector<std::string> lines;
    const std::string head = mail.substr(0, mail.find("\r\n\r\n"));
    size_t start = 0;
    while (start <= head.size()) {
        const size_t end = std::min(head.find("\r\n", start), head.size());
        lines.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace

class ComposeLayoutTest : public ComposeFixture {};

// Seven layouts made from one full input, each parsed back; the test checks the tree, the root's
// type parameter, the fixed headers and the content of every part.
TEST_F(ComposeLayoutTest, EveryLayoutParsesBackWithItsPartsIntact) {
    struct Row {
        const char* name;
        bool plain, html, attachment, indexAsAttachment;
        const char* tree;
        // Rows with a multipart/related root expect the type of its first part; other roots expect
        // none.
        const char* typeParameter;
    };
    const std::string related = "multipart/related[text/html,image/png,image/gif]";
    const std::string relatedAlternative =
        "multipart/related[multipart/alternative[text/plain,text/html],image/png,image/gif]";
    const std::vector<std::string> trees = {
        "text/plain",
        "multipart/mixed[text/plain,application/pdf]",
        related,
        relatedAlternative,
        "multipart/mixed[" + relatedAlternative + ",application/pdf]",
        "multipart/mixed[application/pdf]",
        "multipart/mixed[multipart/related[text/html],application/pdf]",
    };
    // Without a template but with index.html among the attachments, the page becomes the HTML of a
    // related part with no pictures, next to the pdf.
    const Row rows[] = {
        {"PlainOnly", true, false, false, false, trees[0].c_str(), ""},
        {"PlainAndAttachment", true, false, true, false, trees[1].c_str(), ""},
        {"HtmlOnly", false, true, false, false, trees[2].c_str(), "text/html"},
        {"HtmlAndPlain", true, true, false, false, trees[3].c_str(), "multipart/alternative"},
        {"HtmlPlainAndAttachment", true, true, true, false, trees[4].c_str(), ""},
        {"AttachmentOnly", false, false, true, false, trees[5].c_str(), ""},
        {"IndexHtmlAttachedWithoutTemplate", false, false, true, true, trees[6].c_str(), ""},
    };
    std::vector<std::string> mails;
    for (const Row& row : rows) {
        compose::MessageInput input = fullInput();
        if (!row.plain)
            input.plainBody.clear();
        if (!row.html)
            input.htmlTemplateName.clear();
        if (!row.attachment)
            input.attachments.clear();
        if (row.indexAsAttachment)
            input.attachments.push_back((preview / "index.html").string());
        mails.push_back(compose(input));
    }
    const std::vector<MailFacts> facts = InspectMails(mails, root);
    // Hashes of the source files; each picture or pdf part must match the file its filename names.
    const std::map<std::string, std::string> fileHashes = {
        {"logo.png", sha256(read(preview / "logo.png"))},
        {"bg.gif", sha256(read(preview / "bg.gif"))},
        {"price list.pdf", sha256(read(files / "price list.pdf"))},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        MailFacts mail = facts[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mail["tree"], row.tree);
        EXPECT_EQ(mail["defects"], "");
        EXPECT_EQ(mail["crlf"], "1");
        EXPECT_EQ(mail["header_ascii"], "1");
        EXPECT_EQ(mail["x-mailer"], "Corvane Version 11.2");
        EXPECT_EQ(mail["mime-version"], "1.0");
        EXPECT_FALSE(mail["date"].empty());
        EXPECT_EQ(mail["root.type_param"], row.typeParameter);
        // When the tree starts with a mixed part that holds a multipart, the preamble must be
        // exactly this text; other trees are not checked for it.
        if (std::string(row.tree).rfind("multipart/mixed[multipart", 0) == 0) {
            EXPECT_EQ(mail["preamble"], "This is a multi-part message in MIME format");
        }
        for (int part = 0; part < std::stoi(mail["parts"]); ++part) {
            const std::string key = "part" + std::to_string(part) + ".";
            const std::string type = mail[key + "type"];
            if (type == "application/pdf" || type.starts_with("image/")) {
                const std::string name = mail[key + "filename"];
                ASSERT_EQ(fileHashes.count(name), 1u) << name;
                EXPECT_EQ(mail[key + "sha256"], fileHashes.at(name)) << name;
                // The pdf is the only attachment here; pictures go inline with a Content-ID equal
                // to their file name in brackets.
                const bool inlinePicture = name != "price list.pdf";
                EXPECT_EQ(mail[key + "cid"], inlinePicture ? "<" + name + ">" : "") << name;
                EXPECT_EQ(mail[key + "disposition"], inlinePicture ? "inline" : "attachment") << name;
            } else if (type == "text/plain") {
                EXPECT_EQ(withoutCarriageReturns(mail[key + "text"]), "Dear customer,\nsee below.");
                EXPECT_EQ(mail[key + "charset"], "iso-8859-2");
                // With HTML present the plain part must be quoted-printable in this charset;
                // without HTML its encoding is not checked.
                if (row.html) {
                    EXPECT_EQ(mail[key + "cte"], "quoted-printable");
                }
            } else if (type == "text/html") {
                const std::string html = mail[key + "text"];
                // Relative references become cid: links, while the absolute uppercase one stays as
                // written.
                EXPECT_NE(html.find("<img src=\"cid:logo.png\">"), std::string::npos) << html;
                EXPECT_NE(html.find("<IMG SRC=\"http://example.com/x.png\">"), std::string::npos) << html;
                EXPECT_NE(html.find("background=\"cid:bg.gif\""), std::string::npos) << html;
            }
        }
    }
}

// In database mode the page passes through mergeHtml before it is placed; a page that cannot be
// read still yields an HTML part, empty, next to its picture.
TEST_F(ComposeLayoutTest, DatabaseModeMergesTheDocumentAndUnreadableDocumentGivesEmptyHtml) {
    compose::MessageInput input = fullInput();
    input.plainBody.clear();
    input.databaseMode = true;
    input.mergeHtml = [](std::string_view html) {
        std::string merged(html);
        // 8 is the length of [[Name]], so exactly the placeholder is replaced.
        merged.replace(merged.find("[[Name]]"), 8, "Zoë");
        return merged;
    };
    compose::MessageInput unreadable = fullInput();
    unreadable.plainBody.clear();
    // The page's path cannot be read, yet the tree keeps both the html part and the picture.
    unreadable.htmlFiles = {"missing/index.html", "logo.png"};
    unreadable.attachments.clear();
    std::vector<MailFacts> facts = InspectMails({compose(input), compose(unreadable)}, root);
    EXPECT_NE(facts[0]["part0.text"].find("Hello Zoë"), std::string::npos) << facts[0]["part0.text"];
    EXPECT_EQ(facts[1]["tree"], "multipart/related[text/html,image/png]");
    EXPECT_EQ(facts[1]["part0.text"], "");
}

class ComposeHeaderTest : public ComposeFixture {};

// Ten charset rows through one cache: the subject and sender name must decode back, the plain body
// must arrive in the row's charset and transfer encoding, and no header line may exceed 78
// characters.
TEST_F(ComposeHeaderTest, TextsTravelInTheRowsCharsetAndDecodeBack) {
    struct Row {
        const char* name;
        int row;
        std::string subject, senderName, body;
        std::string charset, transferEncoding;
        std::string expectedSubject; // empty: the subject itself
    };
    const std::string longJapanese =
        "お知らせ：新製品のご案内と価格改定について（重要なお知らせ）ご確認をお願いいたします。";
    // US-ASCII turns each of the two Japanese characters into '?'. The long ASCII subject must be
    // folded to stay within 78 characters, and a subject that looks like an encoded word or holds
    // quotes must still come back unchanged.
    const Row rows[] = {
        {"ShiftJis", 0, "日本語の件名テスト", "山田太郎", "本文です。\n二行目です。", "Shift_JIS", "base64",
         ""},
        {"Iso2022Jp", 1, longJapanese, "山田 太郎", "本文です。\nabc", "iso-2022-jp", "7bit", ""},
        {"EucJp", 2, "件名 subject", "田中", "テキスト", "euc-jp", "base64", ""},
        {"Latin2", 12, "Nabídka: žluťoučký kůň úpěl ďábelské ódy", "Šárka Nováková", "Dobrý den,\nnabídka.",
         "iso-8859-2", "quoted-printable", ""},
        {"Greek", 19, "Προσφορά", "Γιώργος", "Καλημέρα", "iso-8859-7", "base64", ""},
        {"GbkSlashNameIsSentAsGbk", 8, "中文主题", "王先生", "你好", "GBK", "base64", ""},
        {"UnknownNameUsesTheCodePage", 17, "Pasiūlymas", "Jonas Žukas", "Ačiū, tai labai geras pasiūlymas.",
         "windows-1257", "quoted-printable", ""},
        {"AsciiLosesJapanese", 3, "価格 price", "Sales", "body", "us-ascii", "7bit", "?? price"},
        {"LongAsciiIsFolded", 3,
         std::string(40, 'a') + " words and more words " + std::string(60, 'b') + " end  two", "Sales", "x",
         "us-ascii", "7bit", ""},
        {"AsciiNeedingQuotes", 3, "Re: =?not-encoded?= \"quoted\"", "Smith, John (Sales)", "x", "us-ascii",
         "7bit", ""},
    };
    compose::ComposeCache run; // one run for every row: nothing one row keeps may show in the next
    std::vector<std::string> mails;
    for (const Row& row : rows) {
        compose::MessageInput input = fullInput();
        input.htmlTemplateName.clear();
        input.attachments.clear();
        input.charsetRow = row.row;
        input.subject = row.subject;
        input.senderName = row.senderName;
        input.plainBody = row.body;
        mails.push_back(compose(input, &run));
    }
    std::vector<MailFacts> facts = InspectMails(mails, root);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        MailFacts& mail = facts[i];
        EXPECT_EQ(mail["subject"], row.expectedSubject.empty() ? row.subject : row.expectedSubject);
        EXPECT_EQ(mail["from.names"], row.senderName);
        EXPECT_EQ(mail["from"], "sales@example.com");
        EXPECT_EQ(mail["part0.charset"], row.charset);
        EXPECT_EQ(mail["part0.cte"], row.transferEncoding);
        EXPECT_EQ(withoutCarriageReturns(mail["part0.text"]), row.body);
        EXPECT_EQ(mail["defects"], "");
        EXPECT_EQ(mail["header_ascii"], "1");
        // Length of every header line without its CR LF, folded continuation lines included.
        for (const std::string& line : HeaderLines(mails[i]))
            EXPECT_LE(line.size(), 78u) << line;
    }
}

// The subject, sender name, sender address and Reply-To all hold line breaks followed by
// header-like text. The parsed header list must be exactly the usual ten, the texts must read back
// with a blank where each break was, and the text after a break must be dropped from the
// addresses.
TEST_F(ComposeHeaderTest, LineBreaksInMergedValuesNeverStartAHeader) {
    compose::MessageInput input = fullInput();
    input.htmlTemplateName.clear();
    input.attachments.clear();
    input.subject = "Hello\r\nBcc: victim@example.org";
    input.senderName = "Eve\nX-Injected: yes";
    input.senderAddress = "sales@example.com\r\nX-Address: 1";
    input.replyTo = "Help Desk <help@example.com>\r\nX-Evil: 1";
    const std::string mail = compose(input);
    MailFacts facts = InspectMail(mail, root);
    EXPECT_EQ(facts["headers"], "Date,From,Reply-To,To,Subject,Message-ID,X-Mailer,MIME-Version,Content-Type,"
                                "Content-Transfer-Encoding");
    EXPECT_EQ(facts["subject"], "Hello Bcc: victim@example.org");
    EXPECT_EQ(facts["from.names"], "Eve X-Injected: yes");
    EXPECT_EQ(facts["from"], "sales@example.com");
    EXPECT_EQ(facts["reply-to"], "help@example.com");
    EXPECT_EQ(facts["reply-to.names"], "Help Desk");
}

// addrSetType decides the headers: 0 puts every recipient in To, 1 puts the first in To and the
// rest in Cc, 2 puts the first in To and the rest only in the envelope, and 7 puts all in To yet
// logs none. Recipients are split at blanks, commas and semicolons, so a display name and an angle
// address become two recipients.
TEST_F(ComposeHeaderTest, RecipientsAreSortedByAddrSetTypeAndNamedForTheLog) {
    struct Row {
        const char* name;
        int addrSetType;
        const char* line;
        const char* to; // as the parser reads the header; "" for no header
        const char* cc;
        const char* log;
        std::vector<std::string> envelope;
    };
    // clang-format off
    const Row rows[] = {
        {"AllTo", 0, "a@x.test b@x.test", "a@x.test,b@x.test", "",
         "Recipient (To:)a@x.test / (To:)b@x.test", {"a@x.test", "b@x.test"}},
        {"RestCc", 1, "a@x.test b@x.test;c@x.test", "a@x.test", "b@x.test,c@x.test",
         "Recipient (To:)a@x.test / (Cc:)b@x.test / (Cc:)c@x.test", {"a@x.test", "b@x.test", "c@x.test"}},
        {"RestBccOnlyInTheEnvelope", 2, " a@x.test , b@x.test ", "a@x.test", "",
         "Recipient (To:)a@x.test / (Bcc:)b@x.test", {"a@x.test", "b@x.test"}},
        {"NameAndAngleAddressSplitAtTheBlank", 1, "Alice <a@x.test>", "Alice", "a@x.test",
         "Recipient (To:)Alice / (Cc:)a@x.test", {"Alice", "a@x.test"}},
        {"OtherTypeMovesAndLogsNothing", 7, "a@x.test b@x.test", "a@x.test,b@x.test", "",
         "Recipient ", {"a@x.test", "b@x.test"}},
    };
    // clang-format on
    compose::ComposeCache cache;
    std::vector<std::string> mails;
    for (const Row& row : rows) {
        compose::MessageInput input = fullInput();
        input.htmlTemplateName.clear();
        input.attachments.clear();
        input.recipientLine = row.line;
        input.addrSetType = row.addrSetType;
        // BuildMessage is called directly so the log line, the envelope recipients and the
        // envelope sender can be read before the mail is serialized with the same cache.
        compose::ComposedMessage message = compose::BuildMessage(input, cache);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(message.recipientLog(), row.log);
        EXPECT_EQ(message.envelopeRecipients(), row.envelope);
        EXPECT_EQ(message.envelopeFrom(), "sales@example.com");
        mails.push_back(message.serialize(cache));
    }
    std::vector<MailFacts> facts = InspectMails(mails, root);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(facts[i]["to"], rows[i].to);
        EXPECT_EQ(facts[i]["cc"], rows[i].cc);
        // Bcc recipients never appear among the headers.
        EXPECT_EQ(facts[i].count("bcc"), 0u);
    }
}

// Only src and background written all in lower case or all in upper case after a single blank
// become cid: links; http, https, data and cid values, mixed case and a double blank stay as they
// are.
TEST(ComposeHtmlTest, PictureReferencesPointAtTheirParts) {
    const std::pair<const char*, const char*> rows[] = {
        {"<img src=\"a.png\"><img src=\"b.gif\">", "<img src=\"cid:a.png\"><img src=\"cid:b.gif\">"},
        {"<IMG SRC=\"a.png\">", "<IMG SRC=\"cid:a.png\">"},
        {"<td background=\"bg.gif\"><TD BACKGROUND=\"bg.gif\">",
         "<td background=\"cid:bg.gif\"><TD BACKGROUND=\"cid:bg.gif\">"},
        {"<img src=\"http://example.com/a.png\">", "<img src=\"http://example.com/a.png\">"},
        {"<img src=\"https://example.com/a.png\">", "<img src=\"https://example.com/a.png\">"},
        {"<img src=\"data:image/png;base64,AA==\">", "<img src=\"data:image/png;base64,AA==\">"},
        {"<img src=\"cid:a.png\">", "<img src=\"cid:a.png\">"},
        {"<img Src=\"a.png\"><img  src=\"a.png\">", "<img Src=\"a.png\"><img  src=\"a.png\">"},
    };
    for (const auto& [html, expected] : rows)
        EXPECT_EQ(compose::RewriteInlineReferences(html), expected) << html;
}

// Each id has 18 digits, a dot, 16 hex digits and the host, and 2000 made in a row must all
// differ.
TEST(ComposeHeaderIdTest, MessageIdsAreUniqueWellFormedAndCarryTheHost) {
    const std::regex form(R"(<\d{18}\.[0-9a-f]{16}@smtp\.example\.com>)");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = compose::MakeMessageId("smtp.example.com");
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2000u);
    // Characters that cannot be part of a host name are dropped from the host, and an empty host
    // falls back to localhost.
    EXPECT_NE(compose::MakeMessageId("evil\r\nBcc: x@y").find("@evilBccxy>"), std::string::npos);
    EXPECT_NE(compose::MakeMessageId("").find("@localhost>"), std::string::npos);
}

// Builds a mail under four TZ values and checks that the Date header shows the zone's offset and,
// converted back to UTC, lies within two seconds of the time taken just before building; TZ is
// restored at the end.
TEST(ComposeDateTest, DateIsTheMomentOfWritingInLocalTimeWithItsOffset) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    compose::MessageInput input;
    input.senderAddress = "a@example.com";
    input.recipientLine = "b@example.com";
    input.plainBody = "x";
    compose::ComposeCache cache;
    const std::regex form(R"(\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\d\d) ([A-Z][a-z][a-z]) (\d{4}) )"
                          R"((\d\d):(\d\d):(\d\d) ([+-])(\d\d)(\d\d)\r\n)");
    static constexpr std::string_view Months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (const auto& [zone, offset] :
         {std::pair{"JST-9", "+0900"}, {"VET4", "-0400"}, {"IST-5:30", "+0530"}, {"UTC0", "+0000"}}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        const std::time_t before = std::time(nullptr);
        // The leading CR LF lets the pattern find Date even when it is the first header line.
        const std::string mail = "\r\n" + compose::BuildMessage(input, cache).serialize(cache);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(mail, m, form)) << mail.substr(0, 200);
        EXPECT_EQ(m[8].str() + m[9].str() + m[10].str(), offset);
        std::tm fields{};
        fields.tm_mday = std::stoi(m[2]);
        // Each month takes three letters in Months, so Mar at index 6 gives month 2.
        fields.tm_mon = static_cast<int>(Months.find(m[3].str()) / 3);
        fields.tm_year = std::stoi(m[4]) - 1900;
        fields.tm_hour = std::stoi(m[5]);
        fields.tm_min = std::stoi(m[6]);
        fields.tm_sec = std::stoi(m[7]);
        // Offset east of UTC in seconds: +0530 gives (5 * 60 + 30) * 60 = 19800, which is
        // subtracted from the UTC reading of the local fields.
        const long east = (std::stoi(m[9]) * 60 + std::stoi(m[10])) * 60 * (m[8] == "-" ? -1 : 1);
        const std::time_t written = ::timegm(&fields) - east;
        EXPECT_LE(std::abs(written - before), 2) << m[0];
    }
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// EncodeMailText must give the same bytes as charset::EncodeText for eleven charset rows, both
// without a memo and with one memo shared by all rows.
TEST(ComposeTextTest, LongTextsConvertToTheSameBytesAsTheConverterGives) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text +=
            "Line " + std::to_string(i) + " with plain words, then 日本語 and Ελληνικά, čeština, 中文 ~\n";
    // 300 ASCII characters, then non-ASCII text at the very end.
    text += std::string(300, 'x') + "末尾";
    // Pieces apart from each other by long ASCII gaps, the same pieces again and again (as a template
    // is, mail after mail).
    std::string spaced;
    for (int i = 0; i < 30; ++i)
        spaced += std::string(150, i % 2 == 0 ? 'a' : 'b') + (i % 3 == 0 ? "日本語 ~" : "Ελληνικά, 中文");
    // Once without remembered pieces, once through one run's memo that sees every row in turn.
    compose::TextPieceMemo memo;
    // The null entry runs without remembered pieces; the second pass uses the memo, which by then
    // may hold pieces from earlier rows.
    for (compose::TextPieceMemo* pieces : {static_cast<compose::TextPieceMemo*>(nullptr), &memo}) {
        for (const int row : {0, 2, 3, 4, 5, 8, 9, 12, 16, 19, 22}) {
            const auto& entry = charset::CharsetTable()[static_cast<size_t>(row)];
            // spaced is encoded twice per row, so the second call can reuse what the first left in
            // the memo.
            for (const std::string* sample : {&text, &spaced, &spaced})
                EXPECT_EQ(compose::EncodeMailText(*sample, row, pieces).bytes,
                          charset::EncodeText(*sample, entry.mimeName, entry.windowsCodePage).bytes)
                    << entry.mimeName << (pieces != nullptr ? " (remembered pieces)" : "");
        }
    }
}
