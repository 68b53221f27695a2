#pragma once
// A short transaction of its own beside the main one: an import, a caption edit, a send result, a schema
// change. It commits on request and rolls back when dropped uncommitted.

#include "db/DbStatement.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace corvane::db {

namespace fb {
class Database;
class Transaction;
} // namespace fb

/// Obtained from DbAccess::beginWork; use and drop it only while an access of the same database is held
/// (the lock guards the attachment). Raises DbError for every engine failure.
class DbWork {
public:
    /// How the transaction sees the others: a snapshot (the default) or every committed change.
    enum class Isolation { Snapshot, ReadCommitted };
    /// Starts a write transaction that never waits for locks (the only other writer is our own main
    /// transaction, which will not end while we wait).
    DbWork(fb::Database& db, Isolation isolation);
    ~DbWork();
    DbWork(DbWork&&) noexcept;
    DbWork& operator=(DbWork&&) noexcept;

    /// A statement prepared in this transaction; it must be dropped before the work.
    [[nodiscard]] DbStatement prepare(std::string_view sql);
    /// Runs one statement; the number of rows it changed.
    std::uint64_t execute(std::string_view sql, SqlParams params = {});
    /// The first column of the first row, nothing when there is no row.
    [[nodiscard]] std::optional<std::int64_t> scalar(std::string_view sql, SqlParams params = {});
    /// Runs a statement without preparing it first (schema changes).
    void executeImmediate(std::string_view sql);
    /// Makes the work durable and ends the transaction.
    void commit();

private:
    friend class DbStatement;
    fb::Transaction& transaction() { return *m_tx; }

    fb::Database* m_db;
    std::unique_ptr<fb::Transaction> m_tx; ///< on the heap: statements keep its address
};

} // namespace corvane::db
