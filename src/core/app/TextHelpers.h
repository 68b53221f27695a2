#pragma once
// Small text helpers shared by the whole program.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvane::app {

/// Blanks and tabs.
inline constexpr std::string_view kBlanks = " \t";
/// Carriage returns and line feeds.
inline constexpr std::string_view kLineEnds = "\r\n";
/// Blanks, tabs, carriage returns and line feeds.
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";
/// Blanks, tabs, carriage returns, line feeds, vertical tabs and form feeds (C's white space).
inline constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

/// `text` without the bytes of `characters` at both ends; a view into `text`.
[[nodiscard]] std::string_view Trim(std::string_view text, std::string_view characters = kWhiteSpace);

/// `text` without the bytes of `characters` at its end; a view into `text`.
[[nodiscard]] std::string_view TrimEnd(std::string_view text, std::string_view characters);

/// `text` with A-Z turned into a-z; every other byte (UTF-8 sequences too) unchanged.
[[nodiscard]] std::string AsciiLower(std::string_view text);

/// True when `text` holds a control character (below 0x20, or DEL): in a file name it could end a header
/// line of a mail the file travels in, so project files refuse such names.
[[nodiscard]] bool HasControlCharacter(std::string_view text);

/// True when `utf8` is empty or each of its characters is at most U+007F or a half-width katakana
/// (U+FF61 to U+FF9F). Text that is not valid UTF-8 gives false.
[[nodiscard]] bool IsSingleByteText(std::string_view utf8);

/// The 64-bit FNV-1a hash of the bytes of `text`: the same on every run and build (unlike std::hash), for
/// names derived from a text (a journal file, a socket, a Content-ID).
[[nodiscard]] std::uint64_t Fnv1a64(std::string_view text);

/// `value` in upper-case hexadecimal, zero-padded on the left to `width` digits (never cut).
[[nodiscard]] std::string FormatHexPadded(unsigned value, int width);

/// The system's message for the error number `code`, cut before the first line break. When the system
/// knows no such error: string 288 ("Unknown error code %08x (%d)") filled with the code.
[[nodiscard]] std::string SystemErrorText(int code);

/// `text` with each placeholder "%1" to "%9" replaced by the value at that place of `values` (a placeholder
/// without a value stays as it is); the values themselves are not searched again.
[[nodiscard]] std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values);

/// Appends the UTF-8 form of `codePoint`; a surrogate or a value beyond U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

/// The UTF-8 form of UTF-16 little-endian `bytes`: a surrogate without its partner becomes U+FFFD, and so
/// does an odd last byte.
[[nodiscard]] std::string Utf16LeToUtf8(std::string_view bytes);

/// `text` as HTML character data: "&", "<", ">", '"' and "'" written as character references, so the text
/// shows as it is and can start no markup, inside an element or inside a quoted attribute.
[[nodiscard]] std::string EscapeHtml(std::string_view text);

/// `text` for a URL (RFC 3986): every byte that is neither a letter, a digit, "-", ".", "_", "~" nor one of
/// `keep` written as "%" and two upper-case hexadecimal digits (UTF-8 text byte by byte).
[[nodiscard]] std::string PercentEncode(std::string_view text, std::string_view keep = {});

/// The value of the hexadecimal digit `c` (0-9, a-f, A-F), or -1 for any other character.
[[nodiscard]] int HexDigitValue(char c);

/// `text` with each "%" followed by two hexadecimal digits turned back into its byte; any other "%" stays.
[[nodiscard]] std::string PercentDecode(std::string_view text);

} // namespace corvane::app
