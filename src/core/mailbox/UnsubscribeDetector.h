#pragma once
// Decides whether a mail is an unsubscribe request by the keyword in its subject. The subject is taken
// as it stands: when it opens with an encoded word, the keyword is encoded the same way before the
// comparison, so a subject of the keyword alone in one encoded word matches.

#include <string>
#include <string_view>

namespace corvane::mailbox {

/// The charset name of a subject that begins with "=?" and holds a further "?" (the text between them),
/// else empty.
[[nodiscard]] std::string SubjectCharset(std::string_view rawSubject);

/// `keyword` as RFC 2047 B-encoded words in `charsetName`: cut after each run of blanks, each piece (its
/// trailing blanks included) converted to the charset (UTF-8 for "UTF-8", else through the charset
/// service, UTF-8 when it knows no such name) and written as "=?" charset "?B?" Base64 "?=", the words
/// joined with CR LF and a blank.
[[nodiscard]] std::string EncodeKeyword(std::string_view keyword, std::string_view charsetName);

/// True when the lower-cased raw subject holds the lower-cased keyword (encoded first when the subject
/// opens with an encoded word). An empty keyword is in no subject.
[[nodiscard]] bool HoldsUnsubscribeKeyword(std::string_view rawSubject, std::string_view keyword);

} // namespace corvane::mailbox
