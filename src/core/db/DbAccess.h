#pragma once
// Scoped access to the recipient database: the lock for a batch of work, and SQL in the main transaction.

#include "db/DbStatement.h"
#include "db/DbWork.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace corvane::db {

class DbSession;

/// Holds the database's lock from construction to destruction (the lock is recursive: one thread may hold
/// several). Everything run through it works in the main transaction, so it sees the unsaved edits and
/// they stay unsaved until the next commit. Statements and works obtained from it must be dropped before
/// it. Every operation raises DbError: NotOpen when no database is attached, otherwise the engine's
/// failure.
class DbAccess {
public:
    explicit DbAccess(DbSession& session);
    DbAccess(DbAccess&&) noexcept = default;
    DbAccess(const DbAccess&) = delete;
    DbAccess& operator=(const DbAccess&) = delete;

    /// Attached with the main transaction started.
    [[nodiscard]] bool ready() const;
    /// Raises DbError NotOpen unless ready().
    void requireReady() const;

    /// Runs one statement; the number of rows it changed.
    std::uint64_t execute(std::string_view sql, SqlParams params = {});
    /// The first column of the first row, nothing when there is no row.
    [[nodiscard]] std::optional<std::int64_t> scalar(std::string_view sql, SqlParams params = {});
    /// Calls `each` for every row of a query.
    void forEachRow(std::string_view sql, SqlParams params, const std::function<void(const DbRow&)>& each);
    /// A statement of the main transaction for repeated use within this access.
    [[nodiscard]] DbStatement prepare(std::string_view sql);
    /// The same statement prepared once per attachment and kept until it ends: for statements run
    /// thousands of times across accesses (send results, view pages).
    [[nodiscard]] DbStatement& cached(std::string_view sql);
    /// A transaction of its own (see DbWork).
    [[nodiscard]] DbWork beginWork(DbWork::Isolation isolation = DbWork::Isolation::Snapshot);

    /// Notes an unsaved change (DbModified).
    void markModified();

private:
    DbSession& m_session;
    std::unique_lock<std::recursive_mutex> m_lock;
};

} // namespace corvane::db
