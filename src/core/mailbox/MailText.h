#pragma once
// Text helpers for received mail: trimming, ASCII lower case, Base64 and the decoding of RFC 2047
// encoded words in header values.

#include <string>
#include <string_view>

namespace corvane::mailbox {

/// `text` without blanks, tabs, carriage returns, line feeds, vertical tabs and form feeds at both ends.
[[nodiscard]] std::string_view Trim(std::string_view text);

/// `text` with A-Z turned into a-z; every other byte (UTF-8 sequences too) unchanged.
[[nodiscard]] std::string AsciiLower(std::string_view text);

/// Base64 without line breaks.
[[nodiscard]] std::string EncodeBase64(std::string_view bytes);

/// Decodes Base64, passing over line breaks and any other byte outside the alphabet; stops at "=".
[[nodiscard]] std::string DecodeBase64(std::string_view text);

/// A header value with its RFC 2047 encoded words ("=?charset?B?...?=" and "?Q?") decoded to UTF-8 in
/// any charset the charset service knows; white space between two encoded words is dropped and adjacent
/// words of one charset are decoded together (mailers split characters across words). A word in an
/// unknown charset, or one that is malformed, stays as it stands; other text is taken as UTF-8.
[[nodiscard]] std::string DecodeEncodedWords(std::string_view value);

} // namespace corvane::mailbox
