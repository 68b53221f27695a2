#pragma once
// Which records the editor's view shows and in which order: a value the view's SQL is built from.

#include <string>

namespace corvane::db {

/// The record view's display modes.
enum class DisplayMode { All = 0, Selected = 1, Sent = 2, Unsent = 3, Errors = 4 };

/// Group, filter, display mode and order of the record view. The root view (group -1) leaves out the
/// members of the Unsubscribe and Bounced groups; a group shows its members. The filter is SQL built by
/// FilterBuilder; the order clause names columns of the fixed table only.
class RecordQuery {
public:
    void setGroup(int groupId) { m_group = groupId; }
    [[nodiscard]] int group() const { return m_group; }
    /// Adds a condition joined with "or" or "and"; an empty condition clears the filter.
    void addFilterCondition(bool joinWithOr, const std::string& condition);
    [[nodiscard]] const std::string& filter() const { return m_filter; }
    void setDisplayMode(DisplayMode mode) { m_mode = mode; }
    [[nodiscard]] DisplayMode displayMode() const { return m_mode; }
    /// The ORDER BY text without the keywords, for example " NAME desc".
    void setOrder(std::string orderClause) { m_order = std::move(orderClause); }
    [[nodiscard]] const std::string& order() const { return m_order; }

    /// " where (...) and (filter) and display-condition ", as the view and its bulk updates use it.
    [[nodiscard]] std::string whereClause() const;
    /// The ids of the shown records in view order.
    [[nodiscard]] std::string idSql() const;
    /// Every column of the shown records in view order.
    [[nodiscard]] std::string selectSql() const;

private:
    int m_group = -1;
    std::string m_filter;
    DisplayMode m_mode = DisplayMode::All;
    std::string m_order = " ID asc ";
};

} // namespace corvane::db
