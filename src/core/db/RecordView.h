#pragma once
// The records of the current view: every id in query order at once, the rows themselves fetched a page at
// a time when a position is needed and held in a bounded cache.

#include "db/Record.h"
#include "db/RowPageCache.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace corvane::db {

class DbAccess;
class DbSession;

constexpr int MaxViewRecords = 1000000; ///< the most records a view holds
constexpr int ViewPageRows = 128;       ///< rows fetched together (one query)
constexpr int ViewCachedPages = 32;     ///< pages held at most, whatever was visited

/// Random access by position to the records of the last query: row(n) costs one query for the page that
/// holds n, whichever page was read before, and memory stays bounded by ViewCachedPages pages. The rows
/// are read in the main transaction, so they show unsaved edits and every committed send result as of the
/// page's fetch; refreshRows() makes the next reads current. Every call holds the database's lock, so
/// the view may be read while another thread records send results. Owned by TDbData.
class RecordView {
public:
    explicit RecordView(DbSession& session);

    /// Empties the view.
    void clear();
    /// Takes the ids of a fresh query in view order; no row is read yet.
    void reset(std::vector<int> ids);

    [[nodiscard]] int count() const;
    /// The id at `position` (0-based), -1 beyond the count.
    [[nodiscard]] int idAt(int position) const;
    /// A copy of the row at `position`, reading its page when it is not held. A record deleted since the
    /// query keeps its position with its id only. Raises std::out_of_range beyond the count and DbError
    /// when the engine fails.
    [[nodiscard]] Record row(int position);
    /// Visits the rows from `position` on in view order, a page per query, until `each` returns false.
    /// Pages read for the walk are not kept, so a walk over a million rows leaves the cache as it was.
    /// Holds the lock for the whole walk; `each` may change records and the view.
    void forEach(int position, const std::function<bool(int position, const Record& record)>& each);
    /// Drops every held page: the next reads show the records as they are now (same ids, same order).
    void refreshRows();
    /// Replaces the held copy of a row after an edit (no effect when its page is not held).
    void updateRow(int position, const Record& record);

    /// Rows held in the cache now.
    [[nodiscard]] int cachedRows() const;
    /// Bytes the view holds: the id list and the cached rows (an estimate for measurements).
    [[nodiscard]] std::size_t memoryBytes() const;

private:
    std::vector<Record> fetchPage(DbAccess& access, int page);

    DbSession& m_session;
    std::vector<int> m_ids;
    RowPageCache m_pages{ViewCachedPages};
};

} // namespace corvane::db
