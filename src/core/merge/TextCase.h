#pragma once
// Case folding of UTF-8 text for the merge's "without regard to case" comparisons.

#include <string>
#include <string_view>

namespace corvane::merge {

/// `utf8` with every character in lower case (Unicode simple mappings: Latin, Greek, Cyrillic, full-width
/// letters, ...). Bytes that are not valid UTF-8 are kept as they are.
[[nodiscard]] std::string LowerUtf8(std::string_view utf8);

/// True when both texts are equal after LowerUtf8.
[[nodiscard]] bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace corvane::merge
