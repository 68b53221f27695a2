/*
 * Strict UTF-8 decoding. NextCodePoint decodes one sequence and advances the caller's position.
 * IsValidUtf8 walks a string with NextCodePoint, using SkipAscii to jump eight bytes at a time
 * over ASCII, so the decoder only sees non-ASCII bytes.
 */
#include "charset/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace corvane::charset {

namespace {

constexpr unsigned char ContinuationMask = 0xC0;
constexpr unsigned char ContinuationBits = 0x80;
constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr char32_t FirstSurrogate = 0xD800;
constexpr char32_t LastSurrogate = 0xDFFF;

bool IsContinuation(unsigned char c) {
    return (c & ContinuationMask) == ContinuationBits;
}

} // namespace

char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // C0, C1 and F5..FF fall outside these ranges and leave length 0, which counts as malformed
    // below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    }
    std::size_t i = 1;
    // Stops at the first byte that is not a continuation or at the end of the text, so i counts
    // the bytes that belong to the sequence.
    for (; i < length && pos + i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[pos + i]);
        if (!IsContinuation(c))
            break;
        code = (code << 6) | (c & 0x3F);
    }
    // Overlong forms fall below minimum (E0 80 80 decodes to 0 < 0x800); ED A0 80 decodes to D800,
    // a surrogate. A bad sequence skips its lead and its i - 1 continuation bytes, and a bad lead
    // skips only itself.
    if (length == 0 || i < length || code < minimum || code > LastCodePoint ||
        (code >= FirstSurrogate && code <= LastSurrogate)) {
        pos += length == 0 ? 1 : i;
        return InvalidCodePoint;
    }
    pos += length;
    return code;
}

bool IsValidUtf8(std::string_view utf8) {
    // SkipAscii leaves pos on a non-ASCII byte or at the end, so NextCodePoint is only called with
    // pos < size.
    for (std::size_t pos = SkipAscii(utf8, 0); pos < utf8.size(); pos = SkipAscii(utf8, pos)) {
        if (NextCodePoint(utf8, pos) == InvalidCodePoint)
            return false;
    }
    return true;
}

std::size_t SkipAscii(std::string_view text, std::size_t pos) {
    constexpr std::uint64_t HighBits = 0x8080808080808080ULL;
    for (; pos + sizeof(std::uint64_t) <= text.size(); pos += sizeof(std::uint64_t)) {
        std::uint64_t word;
        // memcpy reads the eight bytes at any alignment; a set high bit anywhere ends the word
        // loop, and the byte loop then finds the exact position.
        std::memcpy(&word, text.data() + pos, sizeof word);
        if ((word & HighBits) != 0)
            break;
    }
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80)
        ++pos;
    return pos;
}

} // namespace corvane::charset
