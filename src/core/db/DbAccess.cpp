/*
 * Gives locked access to a DbSession. The constructor takes the session's recursive mutex for the
 * object's whole life. Every statement, cached statement or work first checks readiness, then is
 * built on the session's database and main transaction.
 */
#include "db/DbAccess.h"

#include "db/DbError.h"
#include "db/DbSession.h"

namespace corvane::db {

DbAccess::DbAccess(DbSession& session) : m_session(session), m_lock(session.m_mutex) {}

bool DbAccess::ready() const {
    // Needs both an attached database and a started main transaction.
    return m_session.m_db.attached() && m_session.m_tx.started();
}

void DbAccess::requireReady() const {
    if (!ready())
        throw DbError(DbErrorKind::NotOpen, "No recipient database is open");
}

std::uint64_t DbAccess::execute(std::string_view sql, SqlParams params) {
    return prepare(sql).execute(params);
}

std::optional<std::int64_t> DbAccess::scalar(std::string_view sql, SqlParams params) {
    return prepare(sql).scalar(params);
}

void DbAccess::forEachRow(std::string_view sql, SqlParams params,
                          const std::function<void(const DbRow&)>& each) {
    DbStatement st = prepare(sql);
    st.bind(params);
    st.forEach(each);
}

DbStatement DbAccess::prepare(std::string_view sql) {
    requireReady();
    return DbStatement(m_session.m_db, m_session.m_tx, sql);
}

DbStatement& DbAccess::cached(std::string_view sql) {
    requireReady();
    // Found by exact SQL text, searched in list order.
    for (auto& [text, statement] : m_session.m_cached) {
        if (text == sql)
            return *statement;
    }
    // Held through unique_ptr, so references already handed out stay valid as the list grows.
    auto statement = std::make_unique<DbStatement>(m_session.m_db, m_session.m_tx, sql);
    m_session.m_cached.emplace_back(std::string(sql), std::move(statement));
    return *m_session.m_cached.back().second;
}

DbWork DbAccess::beginWork(DbWork::Isolation isolation) {
    requireReady();
    return DbWork(m_session.m_db, isolation);
}

void DbAccess::markModified() {
    m_session.m_modified = true;
}

} // namespace corvane::db
