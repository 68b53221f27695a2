#include "db/FilterBuilder.h"

#include "db/Record.h"

namespace corvane::db {

namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::string BuildFilterCondition(FilterRule rule, const std::string& column, const std::string& text) {
    const char* op = rule == FilterRule::Match     ? " = "
                     : rule == FilterRule::Include ? " containing "
                                                   : " not containing ";
    return "(" + column + op + SqlQuote(text) + ")";
}

std::vector<std::string> BuildFilterConditions(FilterRule rule, const std::vector<FilterItem>& items) {
    std::vector<std::string> conditions;
    for (const FilterItem& item : items) {
        std::string text = trimmed(item.text);
        if (!text.empty())
            conditions.push_back(BuildFilterCondition(rule, item.column, text));
    }
    return conditions;
}

} // namespace corvane::db
