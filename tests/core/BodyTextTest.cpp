/*
 * Tests the body-text helpers. WrapText inserts CR LF breaks by the byte width each character has
 * in a given code page. PrepareBodyText returns the body as typed, the window's displayed lines
 * joined, or the Auto-Wrap result, and a counting callback shows when the displayed lines are
 * fetched.
 */
#include "mail/BodyText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane::mail;

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

const std::string FullWidthA = "\xe3\x81\x82";  // あ, two bytes in 932
const std::string HalfWidthKa = "\xef\xbd\xb6"; // ｶ, one byte in 932

} // namespace

// Width counts code-page bytes, not UTF-8 bytes: eight full-width characters of two bytes each at
// a 10-byte limit give lines of 5 and 3. Breaks fall anywhere, even inside words. A line feed
// restarts the count, but a carriage return counts as a byte, so after ten letters the CR starts a
// new line. A character that can't be represented counts as one byte, the width of its ?. A
// [[...]] tag closed on the same line moves whole.
TEST(BodyTextTest, WrapText) {
    struct Row {
        const char* name;
        std::string text;
        int bytes;
        int codePage;
        std::string expected;
    };
    const Row rows[] = {
        {"eight full-width characters at 10 bytes", Repeat(FullWidthA, 8), 10, 932,
         Repeat(FullWidthA, 5) + "\r\n" + Repeat(FullWidthA, 3)},
        {"half-width katakana take one byte", Repeat(HalfWidthKa, 12), 10, 932,
         Repeat(HalfWidthKa, 10) + "\r\n" + Repeat(HalfWidthKa, 2)},
        {"ASCII ignores word boundaries", "abcde fghij klmno pqrst uv", 10, 932,
         "abcde fghi\r\nj klmno pq\r\nrst uv"},
        {"a line feed resets the count", "abcdefgh\nabcdefgh\nabcdefghij", 10, 932,
         "abcdefgh\nabcdefgh\nabcdefghij"},
        {"a carriage return counts", "abcdefghij\r\nk", 10, 932, "abcdefghij\r\n\r\nk"},
        {"mixed widths", "ab" + Repeat(FullWidthA, 4) + "c", 10, 932, "ab" + Repeat(FullWidthA, 4) + "\r\nc"},
        {"accented letters are one byte in 1252", Repeat("\xc3\xa9", 12), 10, 1252,
         Repeat("\xc3\xa9", 10) + "\r\n" + Repeat("\xc3\xa9", 2)},
        {"an unrepresentable character counts as its ?", Repeat("\xf0\x9f\x98\x80", 3), 2, 932,
         Repeat("\xf0\x9f\x98\x80", 2) + "\r\n\xf0\x9f\x98\x80"},
        {"no empty line before a character wider than the limit", FullWidthA + FullWidthA, 1, 932,
         FullWidthA + "\r\n" + FullWidthA},
        {"a merge tag moves to the next line whole", "Dear [[Name]], hi", 8, 932,
         "Dear \r\n[[Name]]\r\n, hi"},
        {"a tag longer than the limit gets a line of its own", "[[Mail Address]]x", 5, 932,
         "[[Mail Address]]\r\nx"},
        {"brackets without a close on the line are text", "[[ab\ncd]]", 3, 932, "[[a\r\nb\ncd]\r\n]"},
        {"empty", "", 10, 932, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WrapText(row.text, row.bytes, row.codePage), row.expected) << row.name;
}

// With the flag off, the body comes back as typed and the lines are never fetched. With it on, the
// displayed lines are joined by CR LF with their own line ends dropped. Auto-Wrap takes precedence
// and leaves the counter at 1.
TEST(BodyTextTest, PrepareBodyText) {
    const std::string body = "Dear [[Name]],\r\n  trailing  \n\nlast line without break ";
    int asked = 0;
    auto lines = [&asked] {
        ++asked;
        return std::vector<std::string>{"Dear [[Name]],\r\n", "", "wrapped by", "the window\n"};
    };
    EXPECT_EQ(PrepareBodyText(body, AutoWrap{}, 932, false, lines), body);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(PrepareBodyText(body, AutoWrap{}, 932, true, lines),
              "Dear [[Name]],\r\n\r\nwrapped by\r\nthe window");
    EXPECT_EQ(asked, 1);
    // Auto-Wrap wins over the displayed lines and works on the tags.
    EXPECT_EQ(PrepareBodyText("abcdefghijkl", AutoWrap{true, 5}, 932, true, lines), "abcde\r\nfghij\r\nkl");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(JoinDisplayedLines({}), "");
    EXPECT_EQ(JoinDisplayedLines({""}), "");
    // Lines are separated, not ended: n lines give n-1 breaks.
    EXPECT_EQ(JoinDisplayedLines({"", ""}), "\r\n");
}
