#pragma once
// The program's user-visible English texts, addressed by their string number.

#include <string>

namespace corvane::app {

/// The text of string number `id` (UTF-8), or an empty text when the table has no such entry.
[[nodiscard]] std::string LoadResString(int id);

} // namespace corvane::app
