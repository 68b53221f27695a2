// The record view: group, filter, display mode and order make the query; bulk updates act on exactly
// the records the view shows.
#include "db/TDbData.h"

#include "db/fb/Statement.h"

#include <algorithm>
#include <cctype>

namespace corvane::db {

namespace {

// Position of `word` in `text` compared without regard to case, npos when absent.
size_t findNoCase(const std::string& text, const std::string& word) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it == text.end() ? std::string::npos : static_cast<size_t>(it - text.begin());
}

} // namespace

// Group -1 shows every record outside the Unsubscribe and Bounced groups; any other value shows
// that group's members. Two queries run on m_tx: an ID list capped at MaxViewRecords, and a
// full-row cursor handed to the view together with it. m_selectSql keeps the full text for
// BulkUpdate.
void TDbData::Refresh() {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    std::string where;
    if (m_currentGroup == -1)
        where = " where (ID not in (select IDMail from GROUP_MAIL where IDGroup = " +
                std::to_string(UnsubscribeGroupId) + " OR IDGroup = " + std::to_string(BouncedGroupId) +
                ")) ";
    else
        where =
            " where (ID in (select IDMail from GROUP_MAIL where IDGroup = " + std::to_string(m_currentGroup) +
            ")) ";
    // The parentheses keep an or inside the filter from escaping the group test. Group 5 with
    // filter "A or B" gives "(ID in ...) and (A or B)".
    if (!m_filterCondition.empty())
        where += " and (" + m_filterCondition + ")";
    if (!m_displayCondition.empty())
        where += " and " + m_displayCondition;
    const std::string order = " order by " + m_orderClause;

    closeView();
    std::vector<int> ids;
    {
        fb::Statement st(m_db, m_tx, "select ID from Mails " + where + order);
        st.executeQuery();
        while (static_cast<int>(ids.size()) < MaxViewRecords && st.fetch())
            ids.push_back(static_cast<int>(st.getInt(1)));
    }
    m_selectSql = "select * from Mails " + where + order;
    auto cursor = std::make_unique<fb::Statement>(m_db, m_tx, m_selectSql);
    cursor->executeQuery();
    m_view->reset(std::move(ids), std::move(cursor));
}

// Each mode maps to one condition on SENDING or SENDED, and the view is rebuilt at once.
void TDbData::SetDisplayMode(DisplayMode mode) {
    std::lock_guard lock(m_mutex);
    m_displayMode = mode;
    switch (mode) {
    case DisplayMode::All:
        m_displayCondition.clear();
        break;
    case DisplayMode::Selected:
        m_displayCondition = "SENDING = 1";
        break;
    case DisplayMode::Sent:
        m_displayCondition = "SENDED = 1";
        break;
    case DisplayMode::Unsent:
        m_displayCondition = "SENDED = 0";
        break;
    case DisplayMode::Errors:
        m_displayCondition = "SENDED = 2";
        break;
    }
    Refresh();
}

// An empty condition clears the whole filter. Nothing is refreshed here, so the caller must call
// Refresh. Joins are plain text: "A", then or "B", then and "C" gives "A or B and C", where SQL
// binds the and first.
void TDbData::AddFilterCondition(bool joinWithOr, const std::string& condition) {
    std::lock_guard lock(m_mutex);
    if (condition.empty()) {
        m_filterCondition.clear();
        return;
    }
    if (!m_filterCondition.empty())
        m_filterCondition += joinWithOr ? " or " : " and ";
    m_filterCondition += condition;
}

// Column 0 orders by SENDED, 1 by SENDING, and 2..21 by the field name in m_fieldCaptions entry
// column - 2, which follows ORDER_F. Any other column returns false without a refresh.
bool TDbData::SetOrderColumn(int column, bool ascending) {
    std::lock_guard lock(m_mutex);
    std::string name;
    if (column == 0)
        name = "SENDED";
    else if (column == 1)
        name = "SENDING";
    else if (column >= 2 && column <= 21 && static_cast<size_t>(column - 2) < m_fieldCaptions.size()) {
        const std::string& entry = m_fieldCaptions[static_cast<size_t>(column - 2)];
        name = entry.substr(0, entry.find('='));
    } else
        return false;
    m_orderClause = " " + name + (ascending ? " asc" : " desc");
    Refresh();
    return true;
}

// With useCurrentView, the text between " where " and " order by " of m_selectSql is reused as the
// condition. extraCondition is joined to it with and. With neither, every record in Mails is
// updated.
void TDbData::BulkUpdate(bool useCurrentView, const std::string& setClause,
                         const std::string& extraCondition) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    std::string where;
    if (useCurrentView) {
        size_t from = findNoCase(m_selectSql, " where ");
        if (from != std::string::npos) {
            size_t to = findNoCase(m_selectSql, " order by ");
            where = m_selectSql.substr(from, to == std::string::npos ? std::string::npos : to - from);
        }
    }
    if (!extraCondition.empty())
        where = where.empty() ? " where " + extraCondition : where + " and " + extraCondition;
    execMain("update Mails set " + setClause + " " + where);
    m_modified = true;
}

void TDbData::SelectAll() {
    // The extra condition limits the update to rows whose value would actually change.
    BulkUpdate(true, " Sending = 1 ", " (Sending <> 1) ");
    Refresh();
}

void TDbData::SelectNone() {
    BulkUpdate(true, " Sending = 0 ", " (Sending <> 0) ");
    Refresh();
}

void TDbData::SelectUnsent() {
    // Unsent records become selected and sent ones deselected. Records with any other Sended
    // value, such as 2, stay as they were.
    BulkUpdate(true, " Sending = 1 ", " (Sended = 0) ");
    BulkUpdate(true, " Sending = 0 ", " (Sended = 1) ");
    Refresh();
}

void TDbData::ClearTransmissionResult() {
    BulkUpdate(true, " Sended = 0 ", " (Sended <> 0) ");
    Refresh();
}

// An unknown column name returns an empty list instead of running a query.
std::vector<std::string> TDbData::DistinctValues(const std::string& columnName) {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> values;
    bool known = false;
    for (int f = 1; f <= FieldCount; ++f)
        known = known || ColumnName(f) == columnName;
    if (!Ready() || !known)
        return values;
    fb::Statement st(m_db, m_tx, "select distinct " + columnName + " from MAILS;");
    st.executeQuery();
    while (st.fetch())
        values.push_back(st.getString(1));
    return values;
}

} // namespace corvane::db
