/*
 * Decides, per character and per path, whether a table row's charset carries text into a mail
 * unchanged, and caches each answer in one byte. holds and collectLost walk the UTF-8 and skip
 * ASCII, asking holdsCharacter about each other character. holdsCharacter looks in the cache and,
 * only on a first miss, calls convertsWhole to run the real conversions and compare the round
 * trip.
 */
#include "charset/CharsetCoverage.h"
#include "app/TextHelpers.h"

#include "charset/CharsetTable.h"
#include "charset/Conversion.h"
#include "charset/HalfWidthKatakana.h"
#include "charset/Utf8Text.h"

#include <algorithm>

namespace corvane::charset {

namespace {

constexpr std::size_t BasicPlaneSize = 0x10000;
constexpr char32_t ReplacementCharacter = 0xFFFD;

/// Two bits per path in a character's answer: whether it is known, and whether the character is held.
constexpr std::uint8_t KnownBit(TextPath path) {
    // MailCharset uses bits 0 and 1 and the other path uses bits 2 and 3. Both paths' answers
    // share one byte, and a zero byte means nothing is known yet.
    return path == TextPath::MailCharset ? 0x01 : 0x04;
}
constexpr std::uint8_t HeldBit(TextPath path) {
    return path == TextPath::MailCharset ? 0x02 : 0x08;
}

} // namespace

CharsetCoverage::CharsetCoverage(int row) : m_basic(BasicPlaneSize, 0) {
    if (row < 0 || row >= CharsetCount)
        row = 0;
    const CharsetRow& r = CharsetTable()[static_cast<std::size_t>(row)];
    m_mimeName = r.mimeName;
    m_codePage = r.windowsCodePage;
    m_widensKana = r.mimeName == "iso-2022-jp";
}

bool CharsetCoverage::convertsWhole(char32_t code, TextPath path) const {
    std::string text;
    app::AppendUtf8(text, code);
    if (path == TextPath::CodePageThenCharset) {
        const std::string codePageName = IconvNameOfCodePage(m_codePage);
        const EncodedText narrowed = EncodeText(text, codePageName, m_codePage);
        // The character must survive the code page both ways before the MIME step is tried; a
        // replaced or altered character ends the check there.
        if (narrowed.replaced != 0 || FromCodePage(narrowed.bytes, m_codePage) != text)
            return false;
    }
    const EncodedText encoded = EncodeText(text, m_mimeName, m_codePage);
    if (encoded.replaced != 0)
        return false;
    // Some converters write a look-alike without a word (glibc's CP932 and EUC-JP turn "¥" into "\"):
    // a character that does not come back as itself is lost as well.
    return DecodeText(encoded.bytes, m_mimeName) == (m_widensKana ? FullWidthKatakana(text) : text);
}

bool CharsetCoverage::holdsCharacter(char32_t code, TextPath path) {
    if (code < 0x80)
        return true;
    if (code == InvalidCodePoint)
        return false;
    // Basic-plane answers index the 64K-byte vector. Other planes go to the map, where operator[]
    // adds a zero entry on first use.
    std::uint8_t& answer = code < BasicPlaneSize ? m_basic[code] : m_further[code];
    if ((answer & KnownBit(path)) == 0) {
        // The known bit is set whatever the outcome, so a lost character is also converted only
        // once.
        answer |= KnownBit(path);
        if (convertsWhole(code, path))
            answer |= HeldBit(path);
    }
    return (answer & HeldBit(path)) != 0;
}

bool CharsetCoverage::holds(std::string_view utf8, TextPath path) {
    for (std::size_t pos = SkipAscii(utf8, 0); pos < utf8.size(); pos = SkipAscii(utf8, pos)) {
        if (!holdsCharacter(NextCodePoint(utf8, pos), path))
            return false;
    }
    return true;
}

std::size_t CharsetCoverage::collectLost(std::string_view utf8, TextPath path, std::string& lost) {
    std::size_t first = utf8.size();
    for (std::size_t pos = SkipAscii(utf8, 0); pos < utf8.size(); pos = SkipAscii(utf8, pos)) {
        const std::size_t start = pos;
        const char32_t code = NextCodePoint(utf8, pos);
        if (holdsCharacter(code, path))
            continue;
        // Only the earliest lost character's offset is kept: if é and € in "aé€" are both lost,
        // first is 1, the start of é.
        first = std::min(first, start);
        std::string character;
        app::AppendUtf8(character, code == InvalidCodePoint ? ReplacementCharacter : code);
        if (lost.find(character) == std::string::npos) // UTF-8 never matches inside another character
            lost += character;
    }
    return first;
}

} // namespace corvane::charset
