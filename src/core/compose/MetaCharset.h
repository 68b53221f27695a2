#pragma once
// The charset a page declares for itself, made to match the charset its part is really sent in.

#include <string>
#include <string_view>

namespace corvane::compose {

/// `html` with the charset of every `<meta charset=...>` and every `<meta ... content="...;
/// charset=...">` (tag and attribute names in any case, values quoted or not) replaced by `charset`; a
/// reader that trusts the page over the part's header then decodes the bytes correctly. Other text is
/// kept byte for byte.
[[nodiscard]] std::string RewriteMetaCharset(std::string html, std::string_view charset);

/// The charset the first `<meta>` tag of `html` that has one declares; empty when none does.
[[nodiscard]] std::string DeclaredCharset(std::string_view html);

} // namespace corvane::compose
