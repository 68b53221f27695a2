/*
 * Gives the records list positional access to a query's result: reset() takes the ids, and row()
 * or forEach() have fetchPage() read the page that holds a position, ViewPageRows ids in one
 * statement. row() keeps fetched pages in the RowPageCache, forEach() reads held pages but adds
 * none, and reset() or refreshRows() drop them all. Each public call takes the session's lock, and
 * fetchPage runs under its caller's access.
 */
#include "db/RecordView.h"

#include "db/DbAccess.h"
#include "db/DbSession.h"
#include "db/RecordRow.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace corvane::db {

namespace {

// One statement for every page: ViewPageRows parameters, the unused ones null (matching nothing).
const std::string& pageSql() {
    // Built once as an "in" list of ViewPageRows placeholders, so access.cached() can reuse one
    // prepared statement for every page, including a short last page.
    static const std::string sql = [] {
        std::string text = "select " + RecordColumns() + " from MAILS where ID in (?";
        for (int i = 1; i < ViewPageRows; ++i)
            text += ",?";
        return text + ")";
    }();
    return sql;
}

} // namespace

RecordView::RecordView(DbSession& session) : m_session(session) {}

void RecordView::clear() {
    DbAccess lock = m_session.access();
    m_ids.clear();
    // clear() keeps the capacity of up to MaxViewRecords ids, so shrink_to_fit asks for it back;
    // memoryBytes() counts capacity, not size.
    m_ids.shrink_to_fit();
    m_pages.clear();
}

void RecordView::reset(std::vector<int> ids) {
    DbAccess lock = m_session.access();
    // Held pages follow the old id order, so they are dropped along with it.
    m_pages.clear();
    m_ids = std::move(ids);
}

int RecordView::count() const {
    DbAccess lock = m_session.access();
    return static_cast<int>(m_ids.size());
}

int RecordView::idAt(int position) const {
    DbAccess lock = m_session.access();
    if (position < 0 || position >= static_cast<int>(m_ids.size()))
        return -1;
    return m_ids[static_cast<size_t>(position)];
}

std::vector<Record> RecordView::fetchPage(DbAccess& access, int page) {
    const size_t first = static_cast<size_t>(page) * ViewPageRows;
    // Example: with 300 ids, page 2 starts at 256 and ends at min(300, 384) = 300, so it has 44
    // rows.
    const size_t end = std::min(m_ids.size(), first + ViewPageRows);
    std::vector<Record> rows(end - first);
    // The statement has no order clause, so each id maps to its slot in the page and rows land
    // there whatever order the engine returns them in.
    std::unordered_map<int, size_t> slot;
    for (size_t i = first; i < end; ++i) {
        rows[i - first].id = m_ids[i]; // a record deleted since the query keeps its id only
        slot.emplace(m_ids[i], i - first);
    }
    if (!access.ready())
        return rows;
    DbStatement& st = access.cached(pageSql());
    // Slots past the last id are bound to null, and "ID in (null)" matches nothing, so a short
    // page reads only its own ids.
    for (int param = 1; param <= ViewPageRows; ++param) {
        const size_t i = first + static_cast<size_t>(param - 1);
        if (i < end)
            st.bind(param, m_ids[i]);
        else
            st.bindNull(param);
    }
    st.forEach([&](const DbRow& row) {
        auto found = slot.find(static_cast<int>(row.getInt(1)));
        if (found != slot.end())
            ReadRecordInto(row, rows[found->second]);
    });
    return rows;
}

Record RecordView::row(int position) {
    DbAccess access = m_session.access();
    if (position < 0 || position >= static_cast<int>(m_ids.size()))
        throw std::out_of_range("record position " + std::to_string(position) + " is not in the view");
    // Example: position 300 is on page 2, at index 300 % 128 = 44.
    const int page = position / ViewPageRows;
    std::vector<Record>* rows = m_pages.find(page);
    if (!rows)
        rows = &m_pages.put(page, fetchPage(access, page));
    // Returned as a copy, so the caller's record outlives a later eviction or refresh of the page.
    return (*rows)[static_cast<size_t>(position % ViewPageRows)];
}

void RecordView::forEach(int position, const std::function<bool(int, const Record&)>& each) {
    DbAccess access = m_session.access();
    // The inner loop advances position, so each outer pass starts at the next page's first row; a
    // negative start counts from 0.
    for (position = std::max(position, 0); position < static_cast<int>(m_ids.size());) {
        const int page = position / ViewPageRows;
        // A copy: `each` may edit rows or refresh the view, which changes the cache under a reference.
        const std::vector<Record>* held = m_pages.find(page);
        const std::vector<Record> rows = held ? *held : fetchPage(access, page);
        for (size_t i = static_cast<size_t>(position % ViewPageRows); i < rows.size(); ++i, ++position) {
            if (!each(position, rows[i]))
                return;
        }
    }
}

void RecordView::refreshRows() {
    DbAccess lock = m_session.access();
    m_pages.clear();
}

void RecordView::updateRow(int position, const Record& record) {
    DbAccess lock = m_session.access();
    if (position < 0 || position >= static_cast<int>(m_ids.size()))
        return;
    if (std::vector<Record>* rows = m_pages.find(position / ViewPageRows))
        (*rows)[static_cast<size_t>(position % ViewPageRows)] = record;
}

int RecordView::cachedRows() const {
    DbAccess lock = m_session.access();
    return static_cast<int>(m_pages.rows());
}

std::size_t RecordView::memoryBytes() const {
    DbAccess lock = m_session.access();
    return m_ids.capacity() * sizeof(int) + m_pages.memoryBytes();
}

} // namespace corvane::db
