/*
 * Implements the session's attachment and main transaction. attach opens the database and starts
 * the main transaction; commit and rollbackRetaining act on it; detach and detachQuietly free the
 * cached statements, roll back and detach. Every member takes the recursive mutex, so a thread
 * that already holds it through a DbAccess can call these methods again.
 */
#include "db/DbSession.h"

#include "db/DbEngine.h"
#include "db/fb/FbError.h"

namespace corvane::db {

using detail::engineCall;

namespace {

// Read committed with no wait: the main transaction sees other transactions' commits at once and
// fails instead of waiting on a lock.
fb::TransactionOptions mainOptions() {
    fb::TransactionOptions options;
    options.isolation = fb::TransactionOptions::Isolation::ReadCommitted;
    options.wait = false;
    return options;
}

} // namespace

DbSession::DbSession(fb::ConnectParams params) : m_params(std::move(params)) {}

DbSession::~DbSession() {
    detachQuietly();
}

// Both handles are built in locals and moved in only after both steps succeed, so a failure leaves
// m_db and m_tx unchanged.
void DbSession::attach(const std::filesystem::path& file) {
    std::lock_guard lock(m_mutex);
    engineCall([&] {
        fb::Database db = fb::Database::attach(file, m_params);
        fb::Transaction tx = fb::Transaction::start(db, mainOptions());
        m_db = std::move(db);
        m_tx = std::move(tx);
    });
}

// Cached statements belong to this attachment, so they are freed before the transaction ends and
// the database is detached.
void DbSession::freeStatements() noexcept {
    m_cached.clear();
}

void DbSession::detach() {
    std::lock_guard lock(m_mutex);
    freeStatements();
    try {
        engineCall([&] {
            m_tx.rollback();
            m_db.detach();
        });
    } catch (...) {
        m_tx = fb::Transaction();
        m_db = fb::Database();
        throw;
    }
}

// Rollback and detach are tried separately, so a failed rollback still lets the detach run; a
// handle whose step failed is reset to empty.
void DbSession::detachQuietly() noexcept {
    std::lock_guard lock(m_mutex);
    freeStatements();
    try {
        m_tx.rollback();
    } catch (const fb::FbError&) {
        m_tx = fb::Transaction();
    }
    try {
        m_db.detach();
    } catch (const fb::FbError&) {
        m_db = fb::Database();
    }
}

// Nothing happens without a started transaction; a final commit ends the transaction, so ready()
// is false afterwards.
void DbSession::commit(bool final) {
    std::lock_guard lock(m_mutex);
    if (!m_tx.started())
        return;
    engineCall([&] {
        if (final)
            m_tx.commit();
        else
            m_tx.commitRetaining();
    });
}

void DbSession::rollbackRetaining() {
    std::lock_guard lock(m_mutex);
    if (m_tx.started())
        engineCall([&] { m_tx.rollbackRetaining(); });
}

bool DbSession::attached() const {
    std::lock_guard lock(m_mutex);
    return m_db.attached();
}

bool DbSession::ready() const {
    std::lock_guard lock(m_mutex);
    return m_db.attached() && m_tx.started();
}

bool DbSession::modified() const {
    std::lock_guard lock(m_mutex);
    return m_modified;
}

void DbSession::setModified(bool modified) {
    std::lock_guard lock(m_mutex);
    m_modified = modified;
}

} // namespace corvane::db
