// Names in many scripts sent in each of the 24 character sets and read back by Python's email parser:
// every mail parses without defects, every text arrives exactly where the set holds it, and a "?" stands
// exactly for each character the pre-send check says the set cannot hold.
#include "ComposeFixture.h"
#include "charset/CharsetCoverage.h"
#include "charset/CharsetTable.h"
#include "charset/Conversion.h"
#include "charset/HalfWidthKatakana.h"
#include "charset/Utf8Text.h"
#include "mailbox/EncodedWords.h"

#include <string>
#include <vector>

using corvane::test::ComposeFixture;
using corvane::test::MailFacts;
using namespace corvane;

namespace {

const std::vector<std::string> Names = {
    "José Núñez",
    "François Müller",
    "Łukasz Żółć",
    "Ștefan Țurcanu",
    "Ħanna Ġużeppi",
    "Þórunn Ægisdóttir",
    "Siôn Ŵyn",
    "Ðorđe Đoković",
    "Ayşe Yılmaz",
    "Jānis Bērziņš",
    "Máret Čuđe",
    "Nguyễn Văn An",
    "Νίκος Παπαδόπουλος",
    "Ἀλέξανδρος",
    "Иван Петров",
    "דוד כהן",
    "محمد علي",
    "สมชาย ใจดี",
    "राहुल शर्मा",
    "Հայկ",
    "გიორგი",
    "王小明",
    "張國榮",
    "山田太郎",
    "やまだ はなこ",
    "ﾔﾏﾀﾞ ﾀﾛｳ ﾊﾟﾝ",
    "김민준",
    "Zoë ① ㈱",
    "Tilde ~ back \\ yen ¥",
    "Emoji 😀 Fan",
    "Ünïcødé Mïx 東京 Ωmega",
};

/// What Python knows no codec for: these rows' texts are decoded with our own converter instead.
bool PythonLacksCodec(const std::string& charset) {
    return charset == "euc-tw" || charset == "iso-2022-cn";
}

// Receivers read the label Shift_JIS as Windows' code page 932, as the WHATWG encoding standard does and
// as we send it; Python's own codec is the strict JIS X 0208 one. Display names are read with
// decode_header as well: Python's address parser keeps the blank between two encoded words of a name,
// which RFC 2047 says to drop.
/// `defects` without those that only say Python could not decode a text: an unknown charset, bytes it then
/// read as ASCII and the shift sequences among them.
std::string WithoutCodecDefects(const std::string& defects) {
    std::string rest;
    for (size_t start = 0; start < defects.size();) {
        const size_t end = std::min(defects.find(',', start), defects.size());
        const std::string defect = defects.substr(start, end - start);
        if (defect != "CharsetError" && defect != "UndecodableBytesDefect" && defect != "NonPrintableDefect")
            rest += (rest.empty() ? "" : ",") + defect;
        start = end + 1;
    }
    return rest;
}

constexpr char ReadBackScript[] = R"PY(
import sys, json, email, re, encodings.aliases
from email import policy
from email.header import decode_header
encodings.aliases.aliases['shift_jis'] = 'cp932'
for name in sys.argv[1:]:
    raw = open(name, 'rb').read()
    msg = email.message_from_bytes(raw, policy=policy.default)
    d = {}
    head = re.sub(rb'\r\n[ \t]', b' ', raw.split(b'\r\n\r\n', 1)[0]).decode('ascii')
    for line in head.split('\r\n'):
        key, _, value = line.partition(':')
        d[key.lower() + '.raw'] = value.strip()
    defects = list(msg.defects) + list(msg['subject'].defects) + list(msg['from'].defects)
    d['subject'] = str(msg['subject'])
    try:
        words = decode_header(d['from.raw'].rsplit(' <', 1)[0])
        d['from.name'] = ''.join(w.decode(c or 'ascii') if isinstance(w, bytes) else w for w, c in words)
    except LookupError:
        d['from.name'] = ''
    n = 0
    for p in msg.walk():
        defects += p.defects
        if p.is_multipart():
            continue
        k = 'part%d.' % n
        n += 1
        d[k + 'type'] = p.get_content_type()
        d[k + 'charset'] = p.get_param('charset') or ''
        d[k + 'bytes'] = p.get_payload(decode=True).hex()
        try:
            d[k + 'text'] = p.get_content()
        except LookupError:
            d[k + 'text'] = ''
    d['defects'] = ','.join(type(x).__name__ for x in defects)
    print(json.dumps(d, ensure_ascii=True))
)PY";

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

/// `name` as `row` delivers it: each character the check calls lost becomes what the converter makes of
/// it ("?", or the look-alike some converters write), and ISO-2022-JP writes half-width katakana
/// full-width.
std::string Delivered(const std::string& name, int row, std::string& lost) {
    const charset::CharsetRow& r = charset::CharsetTable()[static_cast<size_t>(row)];
    charset::CharsetCoverage coverage(row);
    (void)coverage.collectLost(name, charset::TextPath::MailCharset, lost);
    std::string out;
    for (size_t pos = 0; pos < name.size();) {
        const size_t start = pos;
        (void)charset::NextCodePoint(name, pos);
        const std::string character = name.substr(start, pos - start);
        out += lost.find(character) == std::string::npos
                   ? character
                   : charset::DecodeText(charset::EncodeText(character, r.mimeName, r.windowsCodePage).bytes,
                                         r.mimeName)
                         .value_or("");
    }
    return row == 1 ? charset::FullWidthKatakana(out) : out;
}

/// The text of the HTML page's paragraph and the charset its meta tag declares.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t start = text.find(open);
    if (start == std::string::npos)
        return "<missing " + open + ">";
    const size_t end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

class CharsetMailTest : public ComposeFixture {};

} // namespace

TEST_F(CharsetMailTest, EveryRowDeliversWhatItHoldsAndMarksExactlyWhatItLoses) {
    write(preview / "index.html",
          "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
          "<body><p>[[Name]]</p></body></html>");
    compose::ComposeCache run;
    std::vector<std::string> mails;
    for (int row = 0; row < charset::CharsetCount; ++row) {
        for (const std::string& name : Names) {
            compose::MessageInput input = fullInput();
            input.attachments.clear();
            input.htmlFiles = {"index.html"};
            input.charsetRow = row;
            input.senderName = name;
            input.subject = "Hi " + name;
            input.plainBody = "Dear " + name;
            input.databaseMode = true;
            input.mergeHtml = [name](std::string_view html) {
                std::string page(html);
                page.replace(page.find("[[Name]]"), 8, name);
                return page;
            };
            mails.push_back(compose(input, &run));
        }
    }
    std::vector<MailFacts> facts = corvane::test::InspectMails(mails, root, ReadBackScript);
    ASSERT_EQ(facts.size(), mails.size());

    size_t i = 0;
    for (int row = 0; row < charset::CharsetCount; ++row) {
        const charset::CharsetRow& r = charset::CharsetTable()[static_cast<size_t>(row)];
        size_t held = 0;
        for (const std::string& name : Names) {
            MailFacts& mail = facts[i++];
            SCOPED_TRACE(std::string(r.mimeName) + ": " + name);
            std::string lost;
            const std::string expected = Delivered(name, row, lost);
            held += lost.empty() ? 1 : 0;
            ASSERT_EQ(mail["part0.type"], "text/plain");
            ASSERT_EQ(mail["part1.type"], "text/html");
            const std::string label = mail["part0.charset"];
            EXPECT_EQ(PythonLacksCodec(label) ? WithoutCodecDefects(mail["defects"]) : mail["defects"], "");
            EXPECT_EQ(mail["part1.charset"], label);
            std::string plain = mail["part0.text"];
            std::string html = mail["part1.text"];
            std::string subject = mail["subject"];
            std::string sender = mail["from.name"];
            if (PythonLacksCodec(label)) {
                plain = charset::DecodeText(FromHex(mail["part0.bytes"]), label).value_or("");
                html = charset::DecodeText(FromHex(mail["part1.bytes"]), label).value_or("");
                subject = mailbox::DecodeEncodedWords(mail["subject.raw"]);
                sender =
                    mailbox::DecodeEncodedWords(mail["from.raw"].substr(0, mail["from.raw"].rfind(" <")));
            }
            EXPECT_EQ(withoutCarriageReturns(plain), "Dear " + expected);
            EXPECT_EQ(Between(html, "<p>", "</p>"), expected);
            EXPECT_EQ(Between(html, "charset=", "\""), label) << "the page declares the part's charset";
            EXPECT_EQ(subject, "Hi " + expected);
            EXPECT_EQ(sender, expected);
        }
        SCOPED_TRACE(r.mimeName);
        if (row == charset::Utf8Row || r.mimeName == "gb18030")
            EXPECT_EQ(held, Names.size()) << "every name travels unchanged";
        else
            EXPECT_LT(held, Names.size()) << "no legacy set holds every script";
    }
    // The default set turns accents into "?" and the HZ set is labelled by its registered name.
    EXPECT_EQ(facts[0]["from.name"], "Jos? N??ez");
    EXPECT_EQ(facts[10 * Names.size()]["part0.charset"], "HZ-GB-2312");
}
