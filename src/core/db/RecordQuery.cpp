/*
 * Builds the view's SQL text from the group, filter, display mode and order. whereClause combines
 * the group condition, the filter and the mode condition with "and"; idSql and selectSql wrap it
 * with the order.
 */
#include "db/RecordQuery.h"

#include "db/Record.h"

namespace corvane::db {

namespace {

const char* displayCondition(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::All:
        break;
    case DisplayMode::Selected:
        return "SENDING = 1";
    case DisplayMode::Sent:
        return "SENDED = 1";
    case DisplayMode::Unsent:
        return "SENDED = 0";
    case DisplayMode::Errors:
        return "SENDED = 2";
    }
    // DisplayMode::All falls through to the empty text, which whereClause takes as no condition.
    return "";
}

} // namespace

void RecordQuery::addFilterCondition(bool joinWithOr, const std::string& condition) {
    // An empty condition is not appended; it discards every condition added so far.
    if (condition.empty()) {
        m_filter.clear();
        return;
    }
    if (!m_filter.empty())
        m_filter += joinWithOr ? " or " : " and ";
    m_filter += condition;
}

std::string RecordQuery::whereClause() const {
    std::string where;
    // Group -1 is the root view and leaves out the Unsubscribe and Bounced members. Any other id
    // restricts the view to that group's members. For group 5, filter "NAME = 'x'" and Selected,
    // the result is " where (ID in (... IDGroup = 5))  and (NAME = 'x') and SENDING = 1".
    if (m_group == -1)
        where = " where " + NotInSpecialGroups() + " ";
    else
        where =
            " where (ID in (select IDMail from GROUP_MAIL where IDGroup = " + std::to_string(m_group) + ")) ";
    if (!m_filter.empty())
        where += " and (" + m_filter + ")";
    if (const std::string display = displayCondition(m_mode); !display.empty())
        where += " and " + display;
    return where;
}

std::string RecordQuery::idSql() const {
    return "select ID from Mails " + whereClause() + " order by " + m_order;
}

std::string RecordQuery::selectSql() const {
    return "select * from Mails " + whereClause() + " order by " + m_order;
}

} // namespace corvane::db
