/*
 * Table-driven checks of text helpers: repeated separator lines, framing a range of lines,
 * counting characters and encoded bytes per code page, the wrap-width choice, and folding
 * half-width and full-width compatibility forms. Many rows use Japanese text, where characters,
 * bytes and display columns differ. Each row's name goes into its failure message.
 */
#include "mail/TextTools.h"
#include "charset/HalfWidthKatakana.h"
#include "settings/PreferencesForm.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvane::mail;

TEST(TextToolsTest, AutoLine) {
    struct Row {
        const char* name;
        std::string text;
        long long length;
        AutoLineMode mode;
        // std::nullopt means the length is refused, which differs from an empty line.
        std::optional<std::string> expected;
    };
    // Characters mode cuts the repeated text to length characters, so "-=" with 5 gives "-=-=-".
    // Repetitions repeats it length times, so "-=" with 3 gives six characters.
    const Row rows[] = {
        {"characters cut to the length", "-=", 5, AutoLineMode::Characters, "-=-=-"},
        {"repetitions", "-=", 3, AutoLineMode::Repetitions, "-=-=-="},
        {"Japanese counts characters, not bytes", "〜・", 3, AutoLineMode::Characters, "〜・〜"},
        {"no length", "-", 0, AutoLineMode::Characters, ""},
        {"negative length", "-", -4, AutoLineMode::Repetitions, ""},
        {"empty text", "", 5, AutoLineMode::Characters, ""},
        {"the longest line", "ab", MaxAutoLineCharacters / 2, AutoLineMode::Repetitions,
         [] {
             // Builds "abab..." up to MaxAutoLineCharacters characters, which is what
             // MaxAutoLineCharacters / 2 repetitions of two characters produce. One repetition
             // more is refused.
             std::string line;
             while (line.size() < static_cast<size_t>(MaxAutoLineCharacters))
                 line += "ab";
             return line;
         }()},
        {"longer is refused", "ab", MaxAutoLineCharacters / 2 + 1, AutoLineMode::Repetitions, std::nullopt},
        {"a typo of digits is refused", "-", 4000000000LL, AutoLineMode::Characters, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(AutoLineText(row.text, row.length, row.mode) == row.expected) << row.name;
    // DecimalOfText skips leading blanks, stops at the first non-digit, gives 0 when there are no
    // digits, and caps overflow at 2147483647.
    EXPECT_EQ(corvane::settings::DecimalOfText(" 12ab"), 12);
    EXPECT_EQ(corvane::settings::DecimalOfText("-3"), -3);
    EXPECT_EQ(corvane::settings::DecimalOfText("x"), 0);
    EXPECT_EQ(corvane::settings::DecimalOfText("99999999999"), 2147483647);
}

TEST(TextToolsTest, AutoFrame) {
    struct Row {
        const char* name;
        std::string body;
        LineRange lines;
        std::string frame;
        std::string expected;
    };
    // The frame is as wide as the widest line plus one frame character on each side: "ab\nabcd"
    // gives rows 6 wide, with shorter lines padded by blanks before the right edge.
    const Row rows[] = {
        {"two lines", "ab\nabcd", {0, 1}, "*", "******\n*ab  *\n*abcd*\n******"},
        {"lines in the middle keep the rest",
         "top\nab\nabc\nend",
         {1, 2},
         "#",
         "top\n#####\n#ab #\n#abc#\n#####\nend"},
        {"a body ending in a line break keeps it", "ab\n", {0, 0}, "*", "****\n*ab*\n****\n"},
        {"a frame of several characters is taken in turn", "abc", {0, 0}, "+-", "+-+-+-+\n+-abc+-\n+-+-+-+"},
        {"Japanese lines are padded to the same columns",
         "あい\nabc",
         {0, 1},
         "*",
         "******\n*あい*\n*abc *\n******"},
        {"a full-width frame counts its columns", "ab", {0, 0}, "■", "■■■\n■ab■\n■■■"},
        {"an empty line", "", {0, 0}, "*", "**\n**\n**"},
        {"an empty frame changes nothing", "ab\ncd", {0, 1}, "", "ab\ncd"},
        {"lines outside the body change nothing", "ab", {0, 3}, "*", "ab"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AutoFrame(row.body, row.lines, row.frame), row.expected) << row.name;

    // A selection that ends right after a line break does not take the next line.
    const auto lineOf = [](int position) { return position / 3; }; // lines "ab\n" of three positions
    EXPECT_EQ(FramedLines(0, 3, lineOf).last, 0);
    EXPECT_EQ(FramedLines(0, 4, lineOf).last, 1);
    EXPECT_EQ(FramedLines(4, 4, lineOf).first, 1);
}

TEST(TextToolsTest, CountCharacters) {
    struct Row {
        const char* name;
        std::string body;
        int codePage;
        long long characters;
        long long bytes;
    };
    // Shift_JIS: five kana at 2 bytes, CR LF and "ab" give 14 bytes, and CR and LF count as two of
    // the 9 characters. UTF-8 kana take 3 bytes each, so five give 15.
    const Row rows[] = {
        {"empty", "", 932, 0, 0},
        {"Japanese in Shift_JIS with a line break", "こんにちは\r\nab", 932, 9, 14},
        {"half-width katakana are one byte in Shift_JIS", "ｶﾀｶﾅ", 932, 4, 4},
        {"UTF-8 counts three bytes a kana", "こんにちは", 65001, 5, 15},
        {"an emoji is one character", "\xf0\x9f\x98\x80", 65001, 1, 4},
        {"Latin-1 letters are one byte in 1252", "éé", 1252, 2, 2},
    };
    for (const Row& row : rows) {
        const CharacterCount count = CountCharacters(row.body, row.codePage);
        EXPECT_EQ(count.characters, row.characters) << row.name;
        EXPECT_EQ(count.bytes, row.bytes) << row.name;
    }
}

TEST(TextToolsTest, AutoWrapChoice) {
    struct Row {
        const char* name;
        bool on;
        std::string typed;
        bool accepted;
        AutoWrap wrap;
    };
    // The settings in force before the choice: wrapping on at 40 bytes.
    const AutoWrap current{true, 40};
    // A refused number turns wrapping off and keeps 40. With wrapping off, the typed 76 is kept
    // without the two-byte minimum.
    const Row rows[] = {
        {"two bytes are accepted", true, "2", true, {true, 2}},
        {"one byte is refused and wrapping goes off", true, "1", false, {false, 40}},
        {"text that is no number is refused", true, "abc", false, {false, 40}},
        {"off keeps the typed number", false, "76", true, {false, 76}},
    };
    for (const Row& row : rows) {
        const AutoWrapAnswer answer = AutoWrapChoice(row.on, row.typed, current);
        EXPECT_EQ(answer.accepted, row.accepted) << row.name;
        EXPECT_EQ(answer.wrap.on, row.wrap.on) << row.name;
        EXPECT_EQ(answer.wrap.bytes, row.wrap.bytes) << row.name;
    }
    // Shows the byte count while wrapping is on and "0" while it is off.
    EXPECT_EQ(AutoWrapShownBytes({true, 72}), "72");
    EXPECT_EQ(AutoWrapShownBytes({false, 72}), "0");
}

TEST(TextToolsTest, CheckKatakanaFoldsTheCompatibilityForms) {
    using corvane::charset::FoldCompatibilityZone;
    // Half-width kana followed by a voiced mark become one full-width kana, so ｶﾞ gives ガ, and the
    // half-width full stop becomes 。.
    EXPECT_EQ(FoldCompatibilityZone("ｶﾞｲﾄﾞ ｱﾙﾊﾞｲﾄ｡"), "ガイド アルバイト。");
    // Full-width Latin letters, digits, punctuation and the yen sign map to their ASCII or Latin-1
    // forms.
    EXPECT_EQ(FoldCompatibilityZone("ＡＢＣ１２３！￥"), "ABC123!¥");
    // Text already in its normal forms passes unchanged.
    EXPECT_EQ(FoldCompatibilityZone("全角カタカナ and ASCII"), "全角カタカナ and ASCII");
}
