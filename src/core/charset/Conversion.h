#pragma once
// Text conversion between our UTF-8 text and the legacy code pages and MIME charsets of mail, on iconv.
// Conversions never fail outright: characters a target cannot hold become "?" (the default character),
// bytes a source does not define become U+FFFD.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::charset {

/// The iconv name of a Windows code page (932 -> "CP932", 1252 -> "CP1252", ...); empty when unknown.
[[nodiscard]] std::string IconvNameOfCodePage(int codePage);

/// UTF-8 to bytes of Windows code page `codePage`; unrepresentable characters become "?".
[[nodiscard]] std::string ToCodePage(std::string_view utf8, int codePage);

/// Bytes of Windows code page `codePage` to UTF-8.
[[nodiscard]] std::string FromCodePage(std::string_view bytes, int codePage);

/// What is left of `utf8` after a trip through the code page and back (the designed losses).
[[nodiscard]] std::string ThroughCodePage(std::string_view utf8, int codePage);

/// The result of encoding text for a message, with the charset that was really used.
struct EncodedText {
    std::string bytes;
    std::string iconvName;    ///< the converter that produced the bytes
    bool fellBack = false;    ///< the MIME name was unknown: the row's Windows code page was used instead
    std::size_t replaced = 0; ///< characters the charset cannot hold, each written as "?"
};

/// UTF-8 to bytes of the MIME charset `mimeName` (a name of the charset table or any name iconv knows);
/// a name the converter does not know falls back to `fallbackCodePage`, never to UTF-8. UTF-8 itself is
/// copied; half-width katakana become full-width in ISO-2022-JP, which has no others.
[[nodiscard]] EncodedText EncodeText(std::string_view utf8, std::string_view mimeName, int fallbackCodePage);

/// Bytes in the charset `mimeName` to UTF-8 (for encoded words of received mail); nullopt when the
/// charset is unknown.
[[nodiscard]] std::optional<std::string> DecodeText(std::string_view bytes, std::string_view mimeName);

} // namespace corvane::charset
