#pragma once
// The records of the current view: every id in query order at once, the rows themselves fetched from an
// open cursor only when a position is first needed.

#include "db/Record.h"
#include "db/fb/Statement.h"

#include <memory>
#include <vector>

namespace corvane::db {

constexpr int MaxViewRecords = 1000000; ///< the most records a view holds

class RecordView {
public:
    /// Empties the view and closes its cursor.
    void clear();
    /// Takes the ids and the open row cursor of a fresh query (rows in the same order as the ids).
    void reset(std::vector<int> ids, std::unique_ptr<fb::Statement> cursor);

    [[nodiscard]] int count() const { return static_cast<int>(m_ids.size()); }
    /// The id at `position` (0-based), -1 beyond the count.
    [[nodiscard]] int idAt(int position) const;
    /// The row at `position`, fetching every row before it that has not been fetched yet. Throws
    /// std::out_of_range beyond the count and fb::FbError when the engine fails.
    const Record& row(int position);
    /// Rows fetched so far.
    [[nodiscard]] int fetched() const { return static_cast<int>(m_rows.size()); }
    /// Replaces the copy of a fetched row after an edit (no effect when not fetched yet).
    void updateRow(int position, const Record& record);

private:
    std::vector<int> m_ids;
    std::vector<Record> m_rows;
    std::unique_ptr<fb::Statement> m_cursor;
};

} // namespace corvane::db
