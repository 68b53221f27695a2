#pragma once
// The list texts of a mail (recipients, file lists): entries separated by commas or semicolons.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::compose {

/// Splits `text` at every "," and ";", trims blanks and tabs from each entry and drops empty entries.
[[nodiscard]] std::vector<std::string> SplitListText(std::string_view text);

} // namespace corvane::compose
