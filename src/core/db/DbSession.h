#pragma once
// The attachment of one recipient database and its long-lived main transaction, behind one lock.

#include "db/DbAccess.h"
#include "db/DbStatement.h"
#include "db/fb/Database.h"
#include "db/fb/Transaction.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::db {

/// Owns the attachment, the main transaction (read committed, no wait: it sees every committed send
/// result at once) and the statements prepared once per attachment. The lock, the attachment and the
/// transaction never leave this class: work on them goes through a DbAccess, which holds the lock. Shared
/// by the parts of TDbData; safe to use from several threads.
class DbSession {
public:
    explicit DbSession(fb::ConnectParams params);
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    /// Holds the lock for a batch of work.
    [[nodiscard]] DbAccess access() { return DbAccess(*this); }
    [[nodiscard]] const fb::ConnectParams& params() const { return m_params; }

    /// Attaches to `file` and starts the main transaction. Raises DbError; nothing stays attached then.
    void attach(const std::filesystem::path& file);
    /// Frees the prepared statements, ends the main transaction (rolled back) and detaches. Raises
    /// DbError when the engine refuses; the attachment is dropped all the same.
    void detach();
    /// The same without raising (unsaved work is lost either way).
    void detachQuietly() noexcept;
    /// Commits the main transaction: `final` ends it, otherwise it goes on. Raises DbError.
    void commit(bool final);
    /// Discards the main transaction's work and keeps it open. Raises DbError.
    void rollbackRetaining();

    [[nodiscard]] bool attached() const;
    /// Attached with the main transaction started.
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool modified() const;
    void setModified(bool modified);

private:
    friend class DbAccess;
    void freeStatements() noexcept;

    mutable std::recursive_mutex m_mutex;
    fb::ConnectParams m_params;
    fb::Database m_db;
    fb::Transaction m_tx;
    /// Statements prepared once per attachment (see DbAccess::cached), freed before it ends.
    std::vector<std::pair<std::string, std::unique_ptr<DbStatement>>> m_cached;
    bool m_modified = false;
};

} // namespace corvane::db
