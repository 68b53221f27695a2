/*
 * Checks the charset layer on its own: the table of 24 sendable rows and lookup by name, encoding
 * and decoding through each row's MIME name with the row's Windows code page as fallback,
 * code-page round trips, the HZ and half-width katakana paths, and the coverage check that
 * predicts what a row loses. Most tests encode with EncodeText or ToCodePage and read back with
 * DecodeText or FromCodePage, then compare with the input, so a change in either direction shows.
 * The coverage test ties the pre-send check to the converter: a row must report losses exactly
 * when EncodeText replaces something.
 */
#include "app/TextHelpers.h"
#include "charset/CharsetCoverage.h"
#include "charset/CharsetTable.h"
#include "charset/Conversion.h"
#include "charset/HalfWidthKatakana.h"
#include "charset/HzGb2312.h"
#include "charset/Utf8Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace corvane::charset;

namespace {

// Six non-ASCII characters followed by an ASCII tail, so a round trip checks both the Japanese
// conversion and that plain ASCII survives; an ASCII-only row turns it into six "?" before "
// Sale".
const std::string JapaneseSubject = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe4\xbb\xb6\xe5\x90\x8d"
                                    " Sale"; // 日本語の件名 Sale
// A representable neighbour for the stateful-encoding and error tests below.
const std::string Kanji = "\xe6\xbc\xa2";    // 漢

} // namespace

// Other tests here address rows by index, so inserting or reordering a row breaks them as well as
// this one.
TEST(CharsetTest, TableRows) {
    const auto& rows = CharsetTable();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0].mimeName, "Shift_JIS");
    EXPECT_EQ(rows[0].windowsCodePage, 932);
    EXPECT_EQ(rows[3].mimeName, "us-ascii");
    EXPECT_EQ(rows[3].windowsCodePage, 1252);
    EXPECT_EQ(rows[5].windowsCodePage, 950);
    EXPECT_EQ(rows[6].windowsCodePage, 950);
    EXPECT_EQ(rows[8].mimeName, "gbk/gb2312");
    EXPECT_EQ(rows[17].mimeName, "windows-sami-2");
    EXPECT_EQ(rows[22].mimeName, "windows-1256");
    EXPECT_EQ(rows[22].windowsCodePage, 1256);
    EXPECT_EQ(rows[23].mimeName, "UTF-8");
    EXPECT_EQ(rows[23].windowsCodePage, 65001);

    // A set of MIME names, so a duplicate label shows as fewer than 24 entries.
    std::set<std::string_view> names;
    std::vector<int> separators;
    for (int i = 0; i < CharsetCount; ++i) {
        const CharsetRow& row = rows[static_cast<size_t>(i)];
        // Ids run consecutively from 525 by row index, except the UTF-8 row, which has its own id.
        EXPECT_EQ(row.displayTextId, i == Utf8Row ? 7301 : 525 + i) << i;
        EXPECT_EQ(row.transferEncoding, "7bit") << i;
        // The code page is what an unknown MIME name falls back to, so every row needs one that
        // maps to a converter name.
        EXPECT_FALSE(IconvNameOfCodePage(row.windowsCodePage).empty()) << i;
        names.insert(row.mimeName);
        if (row.separatorAfter)
            separators.push_back(i);
    }
    EXPECT_EQ(names.size(), 24u);
    EXPECT_EQ(separators, (std::vector<int>{2, 3, 4, 11, 14, 15, 17, 18, 20, 22}));

    EXPECT_EQ(CharsetDisplayText(0), "Japanese (SHIFT-JIS)");
    EXPECT_EQ(CharsetDisplayText(22), "Arabic (WINDOWS)");
    EXPECT_EQ(CharsetDisplayText(23), "Unicode (UTF-8)");
    // Indices outside 0..23 on either side give an empty text.
    EXPECT_EQ(CharsetDisplayText(24), "");
    EXPECT_EQ(CharsetDisplayText(-1), "");
}

// Names match without regard to case, a decimal index in 0..23 is taken as the row itself, and
// anything else gives -1: out of range, empty, a leading blank or trailing letters.
TEST(CharsetTest, RowByName) {
    struct Row {
        const char* name;
        int expected;
    };
    const Row rows[] = {
        {"Shift_JIS", 0}, {"shift_jis", 0}, {"ISO-2022-JP", 1}, {"GBK/GB2312", 8}, {"windows-1256", 22},
        {"0", 0},         {"22", 22},       {"23", 23},         {"24", -1},        {"-1", -1},
        {"", -1},         {"utf-8", 23},    {"UTF-8", 23},      {" euc-jp", -1},   {"7x", -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CharsetRowByName(row.name), row.expected) << row.name;
}

// Every row's MIME name is really converted by something, and what we send reads back; only the
// Unicode row is UTF-8.
TEST(CharsetTest, EveryRowEncodesAndDecodesAscii) {
    // The text contains "~", which HZ escapes, so even this ASCII round trip exercises each row's
    // converter.
    for (const CharsetRow& row : CharsetTable()) {
        const EncodedText encoded = EncodeText("Hello ~ world", row.mimeName, row.windowsCodePage);
        EXPECT_FALSE(encoded.iconvName.empty()) << row.mimeName;
        // Comparing row addresses requires the UTF-8 row to convert as UTF-8 and every legacy row
        // to use some other converter.
        EXPECT_EQ(encoded.iconvName == "UTF-8", &row == &CharsetTable()[Utf8Row]) << row.mimeName;
        EXPECT_EQ(DecodeText(encoded.bytes, row.mimeName), "Hello ~ world") << row.mimeName;
    }
}

TEST(CharsetTest, JapaneseSubjectThroughJapaneseRowsAndAscii) {
    for (int row : {0, 1, 2}) {
        const CharsetRow& r = CharsetTable()[static_cast<size_t>(row)];
        const EncodedText encoded = EncodeText(JapaneseSubject, r.mimeName, r.windowsCodePage);
        // fellBack stays false, so the MIME name itself was converted rather than the code page.
        EXPECT_FALSE(encoded.fellBack) << r.mimeName;
        // Bytes different from the UTF-8 input show that a conversion really took place.
        EXPECT_NE(encoded.bytes, JapaneseSubject) << r.mimeName;
        EXPECT_EQ(DecodeText(encoded.bytes, r.mimeName), JapaneseSubject) << r.mimeName;
        EXPECT_EQ(ThroughCodePage(JapaneseSubject, r.windowsCodePage), JapaneseSubject) << r.mimeName;
    }
    // ISO-2022-JP is 7-bit and ends in ASCII mode.
    const EncodedText jis = EncodeText(JapaneseSubject, "iso-2022-jp", 932);
    // Each byte must stay below 0x80, including the escape that returns to ASCII at the end.
    for (char c : jis.bytes)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);

    // Row 3: the code page and the MIME charset both lose every Japanese character to "?".
    EXPECT_EQ(ThroughCodePage(JapaneseSubject, 1252), "?????? Sale");
    // The MIME path loses the same characters as the code-page path, one "?" for each.
    EXPECT_EQ(EncodeText(JapaneseSubject, "us-ascii", 1252).bytes, "?????? Sale");
}

TEST(CharsetTest, UnrepresentableAndMalformedBecomeQuestionMarks) {
    // Inside a stateful encoding the "?" must be written in ASCII mode, not as half of a JIS pair.
    const std::string mixed = Kanji + "\xf0\x9f\x98\x80" + Kanji; // 漢😀漢
    // The emoji has no JIS form; the encoder has to leave JIS mode before writing "?" and re-enter
    // it for the second kanji, otherwise the decoded text would not come back with one "?" between
    // two intact kanji.
    const EncodedText jis = EncodeText(mixed, "iso-2022-jp", 932);
    EXPECT_EQ(DecodeText(jis.bytes, "iso-2022-jp"), Kanji + "?" + Kanji);
    EXPECT_EQ(ToCodePage("a\xff"
                         "b\xe6\xbc",
                         1252),
              "a?b?"); // invalid byte, truncated sequence
    // Each stray continuation byte counts as its own malformed unit, so two bytes give two "?".
    EXPECT_EQ(ToCodePage("\x80\x80", 1252), "??");
    EXPECT_EQ(ToCodePage("caf\xc3\xa9", 1252), "caf\xe9"); // representable: kept
    // Decoding marks an undefined byte with U+FFFD rather than "?".
    EXPECT_EQ(FromCodePage("a\x81"
                           "b",
                           1252),
              "a\xef\xbf\xbd"
              "b");                        // 0x81 is undefined in 1252
    // An unknown code page yields an empty string, not the input unchanged.
    EXPECT_EQ(ToCodePage("x", 12345), ""); // unknown code page: nothing
    EXPECT_EQ(FromCodePage("x", 0), "");
}

TEST(CharsetTest, NamesIconvDoesNotKnow) {
    // "gbk/gb2312" is written as it stands but converted as GBK.
    const std::string chinese = "\xe4\xb8\xad\xe6\x96\x87"; // 中文
    // The label goes out as it stands, but the converter named is GBK and its bytes match code
    // page 936.
    const EncodedText gbk = EncodeText(chinese, "gbk/gb2312", 936);
    EXPECT_EQ(gbk.iconvName, "GBK");
    EXPECT_EQ(gbk.bytes, "\xd6\xd0\xce\xc4");
    EXPECT_EQ(gbk.bytes, ToCodePage(chinese, 936));
    EXPECT_EQ(DecodeText(gbk.bytes, "gbk/gb2312"), chinese);

    // "windows-sami-2" is unknown: the row's code page 1257, never UTF-8.
    const std::string nordic = "\xc3\xa5\xc5\xa1"; // åš
    // fellBack with iconvName CP1257 shows the row's code page did the work once the name was not
    // recognised.
    const EncodedText sami = EncodeText(nordic, "windows-sami-2", 1257);
    EXPECT_TRUE(sami.fellBack);
    EXPECT_EQ(sami.iconvName, "CP1257");
    EXPECT_EQ(sami.bytes, "\xe5\xf0");
    EXPECT_EQ(DecodeText(sami.bytes, "windows-sami-2"), nordic);

    // Any unrecognised name falls back the same way.
    const EncodedText bogus = EncodeText(nordic, "x-no-such-charset", 1257);
    EXPECT_TRUE(bogus.fellBack);
    EXPECT_EQ(bogus.bytes, "\xe5\xf0");
    // glibc's "//" option syntax is not passed through from a name.
    EXPECT_TRUE(EncodeText(Kanji, "us-ascii//TRANSLIT", 1252).fellBack);
    // With an unknown name and code page 0 there is nothing to fall back to, so the result is
    // empty.
    EXPECT_EQ(EncodeText(Kanji, "x-unknown", 0).bytes, "");
}

TEST(CharsetTest, HzGb2312IsRealHz) {
    const std::string text = "a~b\xe4\xb8\xad\xe6\x96\x87\nc"; // a~b中文\nc
    const EncodedText hz = EncodeText(text, "hz-gb2312", 936);
    EXPECT_FALSE(hz.fellBack);
    // A literal "~" is doubled, a GB run is enclosed in "~{" and "~}", and the line feed stays
    // outside the run.
    EXPECT_EQ(hz.bytes, "a~~b~{VPND~}\nc");
    EXPECT_EQ(DecodeText(hz.bytes, "hz-gb2312"), text);
    // A line feed ends an unclosed run, so the following letters come back as ASCII.
    EXPECT_EQ(HzToEucCn("~{VP\nND"), "\xd6\xd0\nND"); // a line feed ends a GB run
    // "~" followed by a line feed is removed along with it.
    EXPECT_EQ(HzToEucCn("x~\ny"), "xy");              // soft line break
    // A high byte without a partner closes the run and is written as "?".
    EXPECT_EQ(EucCnToHz("\xd6\xd0\xd6"), "~{VP~}?");  // a lone high byte
}

// nullopt marks names that have no converter, including an empty name and one carrying "//"
// options.
TEST(CharsetTest, DecodeTextNames) {
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"utf-8", "\xc3\xa9", std::string("\xc3\xa9")},
        {"ISO-8859-1", "\xe9", std::string("\xc3\xa9")},
        {"Shift_JIS", "\x8a\xbf", std::string(Kanji)},
        {"shift_jis", "\\~\x87\x40", std::string("\\~\xe2\x91\xa0")}, // backslash, tilde, NEC row 13
        {"euc-kr", "\xc7\xd1", std::string("\xed\x95\x9c")},
        {"windows-1256", "\xc7", std::string("\xd8\xa7")},
        {"KS_C_5601-1987", "\xc7\xd1", std::string("\xed\x95\x9c")}, // names only received mail uses
        {"gb2312", "\x81\x40", std::string("\xe4\xb8\x82")},         // read as its superset GBK
        {"x-unknown-charset", "abc", std::nullopt},
        {"utf-8//IGNORE", "abc", std::nullopt},
        {"", "abc", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DecodeText(row.bytes, row.name), row.expected) << row.name;
}

// Four threads, two of them on the same stateful encoding, each make 500 round trips. Every thread
// writes only its own slot of failures, so the vector needs no lock, and interference between
// concurrent conversions shows as a nonzero count.
TEST(CharsetTest, ConvertsOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            const char* names[] = {"iso-2022-jp", "Shift_JIS", "euc-jp", "iso-2022-jp"};
            for (int i = 0; i < 500; ++i) {
                const EncodedText e = EncodeText(JapaneseSubject, names[t], 932);
                if (DecodeText(e.bytes, names[t]) != JapaneseSubject)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, (std::vector<int>{0, 0, 0, 0}));
}

TEST(CharsetTest, Utf8RowCopiesTextAndReplacesOnlyMalformedBytes) {
    const std::string mixed = "Jos\xc3\xa9 " + JapaneseSubject + " \xf0\x9f\x98\x80"; // José … 😀
    const EncodedText utf8 = EncodeText(mixed, "UTF-8", Utf8CodePage);
    EXPECT_EQ(utf8.bytes, mixed);
    // replaced counts substitutions, and valid input makes none.
    EXPECT_EQ(utf8.replaced, 0u);
    EXPECT_EQ(ThroughCodePage(mixed, Utf8CodePage), mixed);
    // Bytes that are no UTF-8 (a stray byte, a surrogate, an overlong form) never go out as they are.
    const EncodedText malformed = EncodeText("a\xff"
                                             "b\xed\xa0\x80"
                                             "c\xc0\xaf",
                                             "UTF-8", Utf8CodePage);
    // The three bytes of the encoded surrogate give a single "?", so the four replacements come
    // from seven bytes.
    EXPECT_EQ(malformed.bytes, "a?b?c??"); // an invalid lead byte and its stray continuation byte
    EXPECT_EQ(malformed.replaced, 4u);
}

TEST(CharsetTest, HalfWidthKatakanaTravelFullWidthInIso2022Jp) {
    struct Row {
        const char* name;
        std::string halfWidth;
        std::string fullWidth;
    };
    const Row rows[] = {
        {"voiced", "ｶﾞｷﾞﾄﾞ", "ガギド"},
        {"semi-voiced", "ﾊﾟﾋﾟﾎﾟ", "パピポ"},
        {"vu", "ｳﾞ", "ヴ"},
        {"word", "ﾃﾞｨｽｸ ｿﾞﾝﾋﾞ", "ディスク ゾンビ"},
        {"punctuation", "｡｢ｰ｣､･", "。「ー」、・"},
        {"mark without kana", "ﾞa", "゛a"},
        {"mark after a kana that takes none", "ｱﾞｯﾟ", "ア゛ッ゜"},
        {"mark after a voiced kana", "ｶﾞﾞ", "ガ゛"},
    };
    for (const Row& row : rows) {
        // A following voiced or semi-voiced mark merges into one full-width kana where such a kana
        // exists; otherwise the mark becomes a standalone full-width mark.
        EXPECT_EQ(FullWidthKatakana(row.halfWidth), row.fullWidth) << row.name;
        const EncodedText jis = EncodeText(row.halfWidth, "iso-2022-jp", 932);
        // Widening happens before the JIS conversion, so no character counts as replaced.
        EXPECT_EQ(jis.replaced, 0u) << row.name;
        EXPECT_EQ(DecodeText(jis.bytes, "iso-2022-jp"), row.fullWidth) << row.name;
        // Shift_JIS holds them as they are.
        EXPECT_EQ(DecodeText(EncodeText(row.halfWidth, "Shift_JIS", 932).bytes, "Shift_JIS"), row.halfWidth)
            << row.name;
    }
    // Every one of U+FF61..U+FF9F arrives in ISO-2022-JP.
    std::string all;
    // Builds the whole half-width block so that every code point in it passes through the encoder.
    for (char32_t code = 0xFF61; code <= 0xFF9F; ++code)
        corvane::app::AppendUtf8(all, code);
    EXPECT_TRUE(HasHalfWidthKatakana(all));
    EXPECT_FALSE(HasHalfWidthKatakana("カタカナ。"));
    EXPECT_EQ(EncodeText(all, "iso-2022-jp", 932).replaced, 0u);
}

TEST(CharsetTest, CoverageNamesExactlyWhatARowLoses) {
    struct Row {
        const char* name;
        int row;
        std::string text;
        TextPath path;
        std::string lost;
    };
    const Row rows[] = {
        {"latin-2 keeps Polish", 12, "Łódź", TextPath::MailCharset, ""},
        {"latin-2 loses kanji and emoji once each", 12, "東京 Łódź 東 😀", TextPath::MailCharset, "東京😀"},
        {"a malformed byte is lost everywhere", Utf8Row, "ok \xff", TextPath::MailCharset, "\xef\xbf\xbd"},
        {"UTF-8 holds everything", Utf8Row, "Łódź 東京 😀 שלום", TextPath::CodePageThenCharset, ""},
        {"ISO-2022-JP writes half-width kana full-width", 1, "ｶﾞ", TextPath::MailCharset, ""},
        {"ISO-2022-JP lacks the NEC circled digits", 1, "①", TextPath::MailCharset, "①"},
        {"Celtic charset holds w-circumflex", 18, "ŵ", TextPath::MailCharset, ""},
        {"but its code page 1257 does not", 18, "ŵ", TextPath::CodePageThenCharset, "ŵ"},
        {"unknown name falls back to code page 1257", 17, "åš ŵ", TextPath::MailCharset, "ŵ"},
        {"HZ holds GB2312 only", 10, "中文 ｶ 한", TextPath::MailCharset, "ｶ한"},
    };
    for (const Row& row : rows) {
        CharsetCoverage coverage(row.row);
        std::string lost;
        // collectLost appends each lost character once (the repeated kanji in the second row
        // appears only once) and returns the text size when nothing is lost.
        const size_t first = coverage.collectLost(row.text, row.path, lost);
        EXPECT_EQ(lost, row.lost) << row.name;
        EXPECT_EQ(coverage.holds(row.text, row.path), row.lost.empty()) << row.name;
        EXPECT_EQ(first == row.text.size(), row.lost.empty()) << row.name;
        // What the check calls lost is exactly what the conversion replaces.
        if (row.path == TextPath::MailCharset) {
            const CharsetRow& r = CharsetTable()[static_cast<size_t>(row.row)];
            EXPECT_EQ(EncodeText(row.text, r.mimeName, r.windowsCodePage).replaced == 0, row.lost.empty())
                << row.name;
        }
    }
}
