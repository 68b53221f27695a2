/*
 * Implements short transactions beside the main one. DbWork starts a no-wait transaction of its
 * own on an attachment it refers to by pointer, then prepares and runs statements in that
 * transaction. Its work becomes durable only through commit().
 */
#include "db/DbWork.h"

#include "db/DbEngine.h"
#include "db/fb/Database.h"
#include "db/fb/Statement.h"
#include "db/fb/Transaction.h"

namespace corvane::db {

using detail::engineCall;

DbWork::DbWork(fb::Database& db, Isolation isolation) : m_db(&db) {
    fb::TransactionOptions options;
    options.wait = false;
    // Snapshot maps to the engine's concurrency isolation, which reads one fixed view of the data
    // for the whole transaction.
    options.isolation = isolation == Isolation::ReadCommitted
                            ? fb::TransactionOptions::Isolation::ReadCommitted
                            : fb::TransactionOptions::Isolation::Concurrency;
    // The transaction is kept on the heap because statements prepared here keep its address, and
    // moving the DbWork must not invalidate them.
    m_tx = std::make_unique<fb::Transaction>(engineCall([&] { return fb::Transaction::start(db, options); }));
}

DbWork::~DbWork() = default;
DbWork::DbWork(DbWork&&) noexcept = default;
DbWork& DbWork::operator=(DbWork&&) noexcept = default;

DbStatement DbWork::prepare(std::string_view sql) {
    return DbStatement(*m_db, *m_tx, sql);
}

std::uint64_t DbWork::execute(std::string_view sql, SqlParams params) {
    return prepare(sql).execute(params);
}

std::optional<std::int64_t> DbWork::scalar(std::string_view sql, SqlParams params) {
    return prepare(sql).scalar(params);
}

void DbWork::executeImmediate(std::string_view sql) {
    engineCall([&] { fb::Statement::executeImmediate(*m_db, *m_tx, sql); });
}

void DbWork::commit() {
    engineCall([&] { m_tx->commit(); });
}

} // namespace corvane::db
