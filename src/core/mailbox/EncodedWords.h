#pragma once
// The decoding of RFC 2047 encoded words in the header values of received mail.

#include <string>
#include <string_view>

namespace corvane::mailbox {

/// A header value with its RFC 2047 encoded words ("=?charset?B?...?=" and "?Q?") decoded to UTF-8 in
/// any charset the charset service knows; white space between two encoded words is dropped and adjacent
/// words of one charset are decoded together (mailers split characters across words). A word in an
/// unknown charset, or one that is malformed, stays as it stands; other text is taken as UTF-8.
[[nodiscard]] std::string DecodeEncodedWords(std::string_view value);

} // namespace corvane::mailbox
