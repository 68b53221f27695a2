/*
 * Turns the filter dialog's column and text pairs into SQL conditions, one for each text that is
 * not empty.
 */
#include "db/FilterBuilder.h"

#include "app/TextHelpers.h"
#include "db/Record.h"

namespace corvane::db {

std::string BuildFilterCondition(FilterRule rule, const std::string& column, const std::string& text) {
    const char* op = rule == FilterRule::Match     ? " = "
                     : rule == FilterRule::Include ? " containing "
                                                   : " not containing ";
    // With Include, column C and the text O'Neil, this gives "(C containing 'O''Neil')".
    return "(" + column + op + SqlQuote(text) + ")";
}

std::vector<std::string> BuildFilterConditions(FilterRule rule, const std::vector<FilterItem>& items) {
    std::vector<std::string> conditions;
    for (const FilterItem& item : items) {
        std::string text(app::Trim(item.text, app::kBlanksAndLineEnds));
        // A text of only blanks or line ends adds no condition, so the result can be shorter than
        // items.
        if (!text.empty())
            conditions.push_back(BuildFilterCondition(rule, item.column, text));
    }
    return conditions;
}

} // namespace corvane::db
