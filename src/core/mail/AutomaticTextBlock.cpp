/*
 * Converts the three automatic texts to and from their binary block in project and template files.
 * Strings go through WriteUtf16String and ReadUtf16String, which convert between UTF-8 in memory
 * and length-prefixed UTF-16LE in the file. decodeUtf8 first turns the UTF-8 into code points, and
 * bytes that do not decode become U+FFFD. The block reader checks the stored count against the
 * bytes left before reading any entry. It then fills a fresh set of three entries in order.
 */
#include "mail/AutomaticTextBlock.h"
#include "app/TextHelpers.h"

#include <vector>

namespace corvane::mail {

namespace {

constexpr char32_t Replacement = 0xFFFD;
// The smallest entry: marker, condition, index, three empty strings of 4 bytes and the flag.
constexpr std::uint64_t MinEntrySize = 4 + 4 + 4 + 4 + 1 + 4 + 4;

std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // A continuation byte (10xxxxxx) or a byte from F8 upwards cannot start a character and
        // gets extra = -1.
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The last continuation byte must lie inside the string; for example, a lead byte E3
        // followed by only one byte fails here.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, values above U+10FFFF and surrogates are refused. For example, C0 80
        // gives 0, which is below the two-byte minimum 0x80. minimum is indexed only while ok
        // holds, so extra is 0 to 3 there.
        if (ok && (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        out.push_back(ok ? cp : Replacement);
        // On failure only the lead byte is consumed. The following bytes are decoded again, and
        // each stray byte gives its own U+FFFD.
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
    return out;
}

} // namespace

void WriteUtf16String(ByteWriter& out, std::string_view utf8) {
    std::vector<std::uint16_t> units;
    for (char32_t cp : decodeUtf8(utf8)) {
        if (cp >= 0x10000) {
            // Example: U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00.
            cp -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 | (cp >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    out.u8(0xFF);
    out.u16le(0xFFFE);
    const size_t n = units.size();
    // A length below 255 takes one byte. Otherwise it is FF plus a 16-bit value below 0xFFFE, so
    // 300 units are written as FF 2C 01. Anything larger is FF FFFF plus 32 bits, which is why the
    // reader treats FF and FFFE as escapes.
    if (n < 0xFF) {
        out.u8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        out.u8(0xFF);
        out.u16le(static_cast<std::uint16_t>(n));
    } else {
        out.u8(0xFF);
        out.u16le(0xFFFF);
        out.u32le(static_cast<std::uint32_t>(n));
    }
    for (std::uint16_t u : units)
        out.u16le(u);
}

std::string ReadUtf16String(ByteCursor& in) {
    if (in.u8("an automatic text") != 0xFF || in.u16le("an automatic text") != 0xFFFE)
        throw MailFileFormatError("An automatic text is not stored as a UTF-16 string.");
    // n is 64-bit, so n * 2 cannot overflow even for a 32-bit length.
    std::uint64_t n = in.u8("an automatic text");
    if (n == 0xFF) {
        n = in.u16le("an automatic text");
        if (n == 0xFFFE)
            throw MailFileFormatError("An automatic text has a malformed length.");
        if (n == 0xFFFF)
            n = in.u32le("an automatic text");
    }
    return app::Utf16LeToUtf8(in.bytes(n * 2, "an automatic text"));
}

void WriteAutomaticTextBlock(ByteWriter& out, const AutomaticTexts& texts) {
    // The count written is always 3, the size of the array.
    out.u32le(static_cast<std::uint32_t>(texts.size()));
    for (const AutomaticText& t : texts) {
        out.u32le(1);
        out.u32le(static_cast<std::uint32_t>(t.condition));
        out.u32le(static_cast<std::uint32_t>(t.index));
        WriteUtf16String(out, t.text);
        out.u8(t.conditional ? 1 : 0);
        WriteUtf16String(out, t.fieldName);
        WriteUtf16String(out, t.compareText);
    }
}

AutomaticTexts ReadAutomaticTextBlock(ByteCursor& in) {
    std::uint32_t count = in.u32le("the automatic-text block");
    // Each entry takes at least 25 bytes, so 100 bytes left allow at most 4 entries. A larger
    // count is refused before any entry is read.
    if (count > in.remaining() / MinEntrySize)
        throw MailFileFormatError("The automatic-text block counts more entries than the file holds.");
    // Where the block holds fewer than three entries, the remaining fresh entries keep their
    // numbers 0 to 2.
    AutomaticTexts texts = NewAutomaticTexts();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (in.u32le("the automatic-text block") != 1)
            throw MailFileFormatError("An automatic text has an unknown marker.");
        AutomaticText t;
        t.condition = static_cast<std::int32_t>(in.u32le("the automatic-text block"));
        t.index = static_cast<std::int32_t>(in.u32le("the automatic-text block"));
        t.text = ReadUtf16String(in);
        t.conditional = in.u8("the automatic-text block") != 0;
        t.fieldName = ReadUtf16String(in);
        t.compareText = ReadUtf16String(in);
        // Entries past the third are still read so that the cursor ends after the block. The
        // stored condition and index are kept as found, without a range check.
        if (i < texts.size())
            texts[i] = std::move(t);
    }
    return texts;
}

} // namespace corvane::mail
