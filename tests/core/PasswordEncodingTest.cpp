/*
 * Checks that password text encodes and decodes both ways. Each row's plain bytes must encode to
 * the given text and decode back. Odd-length, single-digit, upper-case and non-hex texts must
 * decode exactly as the second table says.
 */
#include "app/PasswordEncoding.h"

#include <gtest/gtest.h>

#include <string>

using corvane::app::DecodePassword;
using corvane::app::EncodePassword;

TEST(PasswordEncodingTest, EncodesAndDecodesBack) {
    struct Row {
        const char* name;
        std::string plain;
        std::string encoded;
    };
    // In these rows the encoded text is the plain bytes' hex digits read backwards: "abc" is 61 62
    // 63, or "616263", which reversed gives "362616". The NUL row shows that a zero byte is kept,
    // not treated as the end.
    const Row rows[] = {
        {"letters", "abc", "362616"},
        {"empty", "", ""},
        {"one byte below 0x10", std::string("\x01", 1), "10"},
        {"bytes from 0x80", "\xff\x80", "08ff"},
        {"NUL inside", std::string("a\0b", 3),
         "26"
         "00"
         "16"},
        {"UTF-8 euro sign", "\xe2\x82\xac",
         "ca28"
         "2e"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(EncodePassword(row.plain), row.encoded) << row.name;
        EXPECT_EQ(DecodePassword(row.encoded), row.plain) << row.name;
    }
    const std::string long_(3000, 'x');
    EXPECT_EQ(DecodePassword(EncodePassword(long_)), long_) << "no length limit";
}

TEST(PasswordEncodingTest, DecodesUnusualTexts) {
    struct Row {
        const char* name;
        std::string encoded;
        std::string plain;
    };
    // Any character outside 0-9, a-f and A-F empties the whole result, not just its own pair. The
    // last row shows this: "3626g6" decodes to nothing.
    const Row rows[] = {
        {"odd length: last digit is a byte", "616", "a\x06"},
        {"single digit", "f", "\x0f"},
        {"upper-case digits", "36A6", "jc"},
        {"not hex", "zz", ""},
        {"plain password typed into the file", "secret", ""},
        {"one bad digit spoils the text", "3626g6", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DecodePassword(row.encoded), row.plain) << row.name;
}
