#include "charset/CharsetTable.h"
#include "charset/Conversion.h"
#include "charset/HzGb2312.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace corvane::charset;

namespace {

const std::string JapaneseSubject = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe4\xbb\xb6\xe5\x90\x8d"
                                    " Sale"; // 日本語の件名 Sale
const std::string Kanji = "\xe6\xbc\xa2";    // 漢

} // namespace

TEST(CharsetTest, TableRows) {
    const auto& rows = CharsetTable();
    ASSERT_EQ(rows.size(), 23u);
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

    std::set<std::string_view> names;
    std::vector<int> separators;
    for (int i = 0; i < CharsetCount; ++i) {
        const CharsetRow& row = rows[static_cast<size_t>(i)];
        EXPECT_EQ(row.displayTextId, 525 + i) << i;
        EXPECT_EQ(row.transferEncoding, "7bit") << i;
        EXPECT_FALSE(IconvNameOfCodePage(row.windowsCodePage).empty()) << i;
        names.insert(row.mimeName);
        if (row.separatorAfter)
            separators.push_back(i);
    }
    EXPECT_EQ(names.size(), 23u);
    EXPECT_EQ(separators, (std::vector<int>{2, 3, 4, 11, 14, 15, 17, 18, 20}));

    EXPECT_EQ(CharsetDisplayText(0), "Japanese (SHIFT-JIS)");
    EXPECT_EQ(CharsetDisplayText(22), "Arabic (WINDOWS)");
    EXPECT_EQ(CharsetDisplayText(23), "");
    EXPECT_EQ(CharsetDisplayText(-1), "");
}

TEST(CharsetTest, RowByName) {
    struct Row {
        const char* name;
        int expected;
    };
    const Row rows[] = {
        {"Shift_JIS", 0}, {"shift_jis", 0}, {"ISO-2022-JP", 1}, {"GBK/GB2312", 8}, {"windows-1256", 22},
        {"0", 0},         {"22", 22},       {"23", -1},         {"-1", -1},        {"", -1},
        {"utf-8", -1},    {" euc-jp", -1},  {"7x", -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CharsetRowByName(row.name), row.expected) << row.name;
}

// Every row's MIME name is really converted by something, and what we send reads back.
TEST(CharsetTest, EveryRowEncodesAndDecodesAscii) {
    for (const CharsetRow& row : CharsetTable()) {
        const EncodedText encoded = EncodeText("Hello ~ world", row.mimeName, row.windowsCodePage);
        EXPECT_FALSE(encoded.iconvName.empty()) << row.mimeName;
        EXPECT_NE(encoded.iconvName, "UTF-8") << row.mimeName;
        EXPECT_EQ(DecodeText(encoded.bytes, row.mimeName), "Hello ~ world") << row.mimeName;
    }
}

TEST(CharsetTest, JapaneseSubjectThroughJapaneseRowsAndAscii) {
    for (int row : {0, 1, 2}) {
        const CharsetRow& r = CharsetTable()[static_cast<size_t>(row)];
        const EncodedText encoded = EncodeText(JapaneseSubject, r.mimeName, r.windowsCodePage);
        EXPECT_FALSE(encoded.fellBack) << r.mimeName;
        EXPECT_NE(encoded.bytes, JapaneseSubject) << r.mimeName;
        EXPECT_EQ(DecodeText(encoded.bytes, r.mimeName), JapaneseSubject) << r.mimeName;
        EXPECT_EQ(ThroughCodePage(JapaneseSubject, r.windowsCodePage), JapaneseSubject) << r.mimeName;
    }
    // ISO-2022-JP is 7-bit and ends in ASCII mode.
    const EncodedText jis = EncodeText(JapaneseSubject, "iso-2022-jp", 932);
    for (char c : jis.bytes)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);

    // Row 3: the code page and the MIME charset both lose every Japanese character to "?".
    EXPECT_EQ(ThroughCodePage(JapaneseSubject, 1252), "?????? Sale");
    EXPECT_EQ(EncodeText(JapaneseSubject, "us-ascii", 1252).bytes, "?????? Sale");
}

TEST(CharsetTest, UnrepresentableAndMalformedBecomeQuestionMarks) {
    // Inside a stateful encoding the "?" must be written in ASCII mode, not as half of a JIS pair.
    const std::string mixed = Kanji + "\xf0\x9f\x98\x80" + Kanji; // 漢😀漢
    const EncodedText jis = EncodeText(mixed, "iso-2022-jp", 932);
    EXPECT_EQ(DecodeText(jis.bytes, "iso-2022-jp"), Kanji + "?" + Kanji);
    EXPECT_EQ(ToCodePage("a\xff"
                         "b\xe6\xbc",
                         1252),
              "a?b?"); // invalid byte, truncated sequence
    EXPECT_EQ(ToCodePage("\x80\x80", 1252), "??");
    EXPECT_EQ(ToCodePage("caf\xc3\xa9", 1252), "caf\xe9"); // representable: kept
    EXPECT_EQ(FromCodePage("a\x81"
                           "b",
                           1252),
              "a\xef\xbf\xbd"
              "b");                        // 0x81 is undefined in 1252
    EXPECT_EQ(ToCodePage("x", 12345), ""); // unknown code page: nothing
    EXPECT_EQ(FromCodePage("x", 0), "");
}

TEST(CharsetTest, NamesIconvDoesNotKnow) {
    // "gbk/gb2312" is written as it stands but converted as GBK.
    const std::string chinese = "\xe4\xb8\xad\xe6\x96\x87"; // 中文
    const EncodedText gbk = EncodeText(chinese, "gbk/gb2312", 936);
    EXPECT_EQ(gbk.iconvName, "GBK");
    EXPECT_EQ(gbk.bytes, "\xd6\xd0\xce\xc4");
    EXPECT_EQ(gbk.bytes, ToCodePage(chinese, 936));
    EXPECT_EQ(DecodeText(gbk.bytes, "gbk/gb2312"), chinese);

    // "windows-sami-2" is unknown: the row's code page 1257, never UTF-8.
    const std::string nordic = "\xc3\xa5\xc5\xa1"; // åš
    const EncodedText sami = EncodeText(nordic, "windows-sami-2", 1257);
    EXPECT_TRUE(sami.fellBack);
    EXPECT_EQ(sami.iconvName, "CP1257");
    EXPECT_EQ(sami.bytes, "\xe5\xf0");
    EXPECT_EQ(DecodeText(sami.bytes, "windows-sami-2"), nordic);

    const EncodedText bogus = EncodeText(nordic, "x-no-such-charset", 1257);
    EXPECT_TRUE(bogus.fellBack);
    EXPECT_EQ(bogus.bytes, "\xe5\xf0");
    // glibc's "//" option syntax is not passed through from a name.
    EXPECT_TRUE(EncodeText(Kanji, "us-ascii//TRANSLIT", 1252).fellBack);
    EXPECT_EQ(EncodeText(Kanji, "x-unknown", 0).bytes, "");
}

TEST(CharsetTest, HzGb2312IsRealHz) {
    const std::string text = "a~b\xe4\xb8\xad\xe6\x96\x87\nc"; // a~b中文\nc
    const EncodedText hz = EncodeText(text, "hz-gb2312", 936);
    EXPECT_FALSE(hz.fellBack);
    EXPECT_EQ(hz.bytes, "a~~b~{VPND~}\nc");
    EXPECT_EQ(DecodeText(hz.bytes, "hz-gb2312"), text);
    EXPECT_EQ(HzToEucCn("~{VP\nND"), "\xd6\xd0\nND"); // a line feed ends a GB run
    EXPECT_EQ(HzToEucCn("x~\ny"), "xy");              // soft line break
    EXPECT_EQ(EucCnToHz("\xd6\xd0\xd6"), "~{VP~}?");  // a lone high byte
}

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
