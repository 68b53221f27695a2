#pragma once
// Walking UTF-8 text character by character, strictly (no overlong forms, no surrogates, nothing past
// U+10FFFF), the way the converter reads it.

#include <cstddef>
#include <string_view>

namespace corvane::charset {

/// What NextCodePoint gives for bytes that do not form a character.
inline constexpr char32_t InvalidCodePoint = 0xFFFFFFFF;

/// The character that starts at `pos` in `utf8`, with `pos` moved behind it. A malformed sequence gives
/// InvalidCodePoint and moves `pos` past its lead byte and the continuation bytes that belong to it.
/// `pos` must be less than the size.
[[nodiscard]] char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);

/// True when all of `utf8` is well-formed UTF-8.
[[nodiscard]] bool IsValidUtf8(std::string_view utf8);

/// The first position at or after `pos` that holds a byte of 0x80 or more (the size when there is none).
[[nodiscard]] std::size_t SkipAscii(std::string_view text, std::size_t pos);

} // namespace corvane::charset
