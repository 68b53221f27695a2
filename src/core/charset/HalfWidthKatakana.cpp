/*
 * Converts half-width katakana to their full-width forms and folds the other full-width and
 * half-width compatibility forms to standard characters. Both conversions decode one code point at
 * a time with NextCodePoint and append with app::AppendUtf8. FullWidthKatakana remembers where its
 * last kana starts in the output, so a following voiced or semi-voiced mark can cut that kana back
 * off and write the composed one. FoldCompatibilityZone runs FullWidthKatakana first, so no
 * half-width kana is left when StandardForm is reached. HasHalfWidthKatakana checks raw bytes and
 * does not decode.
 */
#include "charset/HalfWidthKatakana.h"
#include "app/TextHelpers.h"

#include "charset/Utf8Text.h"

#include <array>

namespace corvane::charset {

namespace {

// The whole half-width block, marks included; FullWidth covers only U+FF61..U+FF9D, because the
// two marks are handled before the table lookup.
constexpr char32_t FirstHalfWidth = 0xFF61;
constexpr char32_t LastHalfWidth = 0xFF9F;
constexpr char32_t HalfVoicedMark = 0xFF9E;
constexpr char32_t HalfSemiVoicedMark = 0xFF9F;
constexpr char32_t SpacingVoicedMark = 0x309B;
constexpr char32_t SpacingSemiVoicedMark = 0x309C;

/// The full-width forms of U+FF61 to U+FF9D, in order.
constexpr std::array<char16_t, 61> FullWidth{
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ',
    u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ',
    u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ',
    u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン',
};

/// The composition of full-width `kana` with the voiced (semi = false) or semi-voiced mark; 0 when none.
char32_t Combined(char32_t kana, bool semi) {
    // カ (U+30AB) to ト (U+30C8), and ハ (U+30CF) to ホ (U+30DB); only base kana from FullWidth arrive
    // here.
    const bool kaToTo = kana >= u'カ' && kana <= u'ト';
    const bool haToHo = kana >= u'ハ' && kana <= u'ホ';
    if (!semi) {
        // カ..ト: every second code point takes the mark (ッ between チ and ツ does not).
        if (kaToTo && kana != u'ッ' && (kana <= u'チ' ? (kana - u'カ') % 2 == 0 : (kana - u'ツ') % 2 == 0))
            return kana + 1;
        // Each of ハ ヒ フ ヘ ホ is three code points after the last, e.g. ヒ (U+30D2) gives ビ U+30D3
        // here, or パ-like ピ U+30D4 below.
        if (haToHo && (kana - u'ハ') % 3 == 0)
            return kana + 1;
        switch (kana) {
        case u'ウ':
            return u'ヴ';
        case u'ワ':
            return u'ヷ';
        case u'ヲ':
            return u'ヺ';
        default:
            return 0;
        }
    }
    return haToHo && (kana - u'ハ') % 3 == 0 ? kana + 2 : 0;
}

} // namespace

// Only EF lead bytes are examined, since EF is never a continuation byte; an EF in the last two
// bytes ends the search, as no whole sequence can follow it.
bool HasHalfWidthKatakana(std::string_view utf8) {
    // U+FF61..U+FF7F are EF BD A1..BF, U+FF80..U+FF9F are EF BE 80..9F.
    for (std::size_t at = utf8.find('\xEF'); at != std::string_view::npos && at + 2 < utf8.size();
         at = utf8.find('\xEF', at + 1)) {
        const auto second = static_cast<unsigned char>(utf8[at + 1]);
        const auto third = static_cast<unsigned char>(utf8[at + 2]);
        if ((second == 0xBD && third >= 0xA1 && third <= 0xBF) || (second == 0xBE && third <= 0x9F))
            return true;
    }
    return false;
}

std::string FullWidthKatakana(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    char32_t previous = 0; // the full-width kana just written, 0 when the last character was another one
    // Where `previous` starts in `out`, so a mark can truncate back to it.
    std::size_t previousAt = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t code = NextCodePoint(utf8, pos);
        // The slice copies exactly the bytes NextCodePoint consumed, malformed ones too. Clearing
        // `previous` stops a later mark from combining across another character.
        if (code < FirstHalfWidth || code > LastHalfWidth) {
            out.append(utf8.substr(start, pos - start));
            previous = 0;
            continue;
        }
        if (code == HalfVoicedMark || code == HalfSemiVoicedMark) {
            const bool semi = code == HalfSemiVoicedMark;
            // Example "ｶﾞ": ｶ writes カ at previousAt, then ﾞ gives Combined(カ, false) = ガ, so
            // `out` is cut back and ガ written. After ア, or after another mark ("ｶﾞﾞ"), the mark
            // has nothing to combine with and becomes ゛.
            if (const char32_t combined = previous != 0 ? Combined(previous, semi) : 0; combined != 0) {
                out.resize(previousAt);
                app::AppendUtf8(out, combined);
            } else {
                app::AppendUtf8(out, semi ? SpacingSemiVoicedMark : SpacingVoicedMark);
            }
            previous = 0;
            continue;
        }
        // The two marks were handled above, so code is in U+FF61..U+FF9D and the index stays
        // within 0..60.
        previous = FullWidth[code - FirstHalfWidth];
        previousAt = out.size();
        app::AppendUtf8(out, previous);
    }
    return out;
}

namespace {

/// The standard form of a full-width or half-width compatibility character other than a half-width
/// katakana; 0 when `code` has none.
char32_t StandardForm(char32_t code) {
    // A fixed offset: U+FF21 "Ａ" gives 0xFF21 - 0xFF01 + 0x21 = 0x41 "A".
    if (code >= 0xFF01 && code <= 0xFF5E) // full-width ASCII
        return code - 0xFF01 + 0x21;
    switch (code) {
    case 0xFF5F:
        return 0x2985; // ⦅
    case 0xFF60:
        return 0x2986; // ⦆
    case 0xFFE0:
        return 0x00A2; // ¢
    case 0xFFE1:
        return 0x00A3; // £
    case 0xFFE2:
        return 0x00AC; // ¬
    case 0xFFE3:
        return 0x00AF; // ¯
    case 0xFFE4:
        return 0x00A6; // ¦
    case 0xFFE5:
        return 0x00A5; // ¥
    case 0xFFE6:
        return 0x20A9; // ₩
    case 0xFFE8:
        return 0x2502; // │
    case 0xFFE9:
        return 0x2190; // ←
    case 0xFFEA:
        return 0x2191; // ↑
    case 0xFFEB:
        return 0x2192; // →
    case 0xFFEC:
        return 0x2193; // ↓
    case 0xFFED:
        return 0x25A0; // ■
    case 0xFFEE:
        return 0x25CB; // ○
    default:
        return 0;
    }
}

} // namespace

std::string FoldCompatibilityZone(std::string_view utf8) {
    const std::string kana = FullWidthKatakana(utf8);
    std::string out;
    out.reserve(kana.size());
    for (std::size_t pos = 0; pos < kana.size();) {
        const std::size_t start = pos;
        const char32_t code = NextCodePoint(kana, pos);
        // Half-width kana are already gone here; InvalidCodePoint yields 0 from StandardForm, so
        // its raw bytes are copied unchanged.
        if (const char32_t standard = code >= 0xFF01 ? StandardForm(code) : 0; standard != 0)
            app::AppendUtf8(out, standard);
        else
            out.append(kana, start, pos - start);
    }
    return out;
}

} // namespace corvane::charset
