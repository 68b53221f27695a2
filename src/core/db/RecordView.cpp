#include "db/RecordView.h"

#include <stdexcept>

namespace corvane::db {

void RecordView::clear() {
    m_cursor.reset();
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_rows.clear();
    m_rows.shrink_to_fit();
}

void RecordView::reset(std::vector<int> ids, std::unique_ptr<fb::Statement> cursor) {
    clear();
    m_ids = std::move(ids);
    m_cursor = std::move(cursor);
}

int RecordView::idAt(int position) const {
    if (position < 0 || position >= count())
        return -1;
    return m_ids[static_cast<size_t>(position)];
}

const Record& RecordView::row(int position) {
    if (position < 0 || position >= count())
        throw std::out_of_range("record position " + std::to_string(position) + " is not in the view");
    while (static_cast<int>(m_rows.size()) <= position) {
        if (!m_cursor || !m_cursor->fetch()) {
            // The table changed under the view: keep the positions, show what is known.
            Record missing;
            missing.id = m_ids[m_rows.size()];
            m_rows.push_back(std::move(missing));
            continue;
        }
        Record r;
        r.id = static_cast<int>(m_cursor->getInt(m_cursor->columnIndex("ID")));
        r.sent = static_cast<int>(m_cursor->getInt(m_cursor->columnIndex("SENDED")));
        r.selected = static_cast<int>(m_cursor->getInt(m_cursor->columnIndex("SENDING")));
        for (int f = 1; f <= FieldCount; ++f)
            r.fields[static_cast<size_t>(f - 1)] = m_cursor->getString(m_cursor->columnIndex(ColumnName(f)));
        m_rows.push_back(std::move(r));
    }
    return m_rows[static_cast<size_t>(position)];
}

void RecordView::updateRow(int position, const Record& record) {
    if (position >= 0 && position < fetched())
        m_rows[static_cast<size_t>(position)] = record;
}

} // namespace corvane::db
