/*
 * Splits a list text into trimmed entries at commas and semicolons.
 */
#include "compose/ListText.h"

#include "app/TextHelpers.h"

namespace corvane::compose {

std::vector<std::string> SplitListText(std::string_view text) {
    std::vector<std::string> entries;
    size_t start = 0;
    // Looping while start equals the size reads the empty piece after a final separator, which is
    // then dropped.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = app::Trim(text.substr(start, end - start), app::kBlanks);
        if (!entry.empty())
            entries.emplace_back(entry);
        start = end + 1;
    }
    return entries;
}

} // namespace corvane::compose
