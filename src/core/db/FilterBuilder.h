#pragma once
// The conditions of the "Data Filtering" dialog as SQL text.

#include <string>
#include <vector>

namespace corvane::db {

/// How a filter text is compared with a column.
enum class FilterRule { Match, Include, DontInclude };

/// One condition: the column (from the fixed column table) and the text to compare with.
struct FilterItem {
    std::string column;
    std::string text;
};

/// "(COL = 'text')", "(COL containing 'text')" or "(COL not containing 'text')", quotes doubled.
[[nodiscard]] std::string BuildFilterCondition(FilterRule rule, const std::string& column,
                                               const std::string& text);

/// The dialog's conditions in order: texts trimmed at both ends, empty ones skipped, each built with `rule`
/// ready to be handed to TDbData::AddFilterCondition one after the other.
[[nodiscard]] std::vector<std::string> BuildFilterConditions(FilterRule rule,
                                                             const std::vector<FilterItem>& items);

} // namespace corvane::db
