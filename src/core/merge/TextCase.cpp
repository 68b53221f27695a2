/*
 * Folds UTF-8 text to lower case one character at a time: ASCII letters directly, other valid
 * sequences decoded, mapped through towlower_l in a C.UTF-8 locale and encoded again, invalid
 * bytes copied unchanged one by one. EqualsNoCase compares the two folded forms.
 */
#include "merge/TextCase.h"
#include "app/TextHelpers.h"

#include <locale.h>
#include <wctype.h>

namespace corvane::merge {

namespace {

/// The C.UTF-8 character classes, opened once for the process; null when the system lacks them (then
/// only ASCII letters are folded).
locale_t Utf8Ctype() {
    // The static initialiser runs once even with concurrent first callers; the locale lives for
    // the whole process.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

char32_t Lower(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    const locale_t locale = Utf8Ctype();
    if (locale == static_cast<locale_t>(nullptr))
        return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

/// Decodes the character at `s[i]`; returns its length, 0 when the bytes are not valid UTF-8.
size_t Decode(std::string_view s, size_t i, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    char32_t min = 0;
    // Lead bytes 0xC0, 0xC1 and above 0xF4 fall to the else branch, since they could only start
    // overlong forms or values beyond U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogate halves; for example E0 80 80
    // decodes to 0, below the minimum 0x800 for three bytes, so it is refused.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::string LowerUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
            ++i;
            continue;
        }
        char32_t c = 0;
        const size_t len = Decode(utf8, i, c);
        // Only the lead byte is copied; the following byte is examined afresh, so a stray
        // continuation byte is copied as well.
        if (len == 0) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        app::AppendUtf8(out, Lower(c));
        i += len;
    }
    return out;
}

// Identical bytes are equal without folding, which avoids building two strings.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    return LowerUtf8(a) == LowerUtf8(b);
}

} // namespace corvane::merge
