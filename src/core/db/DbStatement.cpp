/*
 * Implements prepared statements and row access. DbStatement owns one fb::Statement on the heap;
 * DbRow reads that statement's current row through a reference, so a DbRow shows whichever row the
 * cursor is on now. Binding calls go straight to the statement, while preparing, executing,
 * opening and fetching go through engineCall.
 */
#include "db/DbStatement.h"

#include "db/DbEngine.h"
#include "db/DbWork.h"
#include "db/fb/Statement.h"

namespace corvane::db {

using detail::engineCall;

std::int64_t DbRow::getInt(int column) const {
    return m_statement.getInt(column);
}

std::string DbRow::getString(int column) const {
    return m_statement.getString(column);
}

int DbRow::columnIndex(std::string_view name) const {
    return m_statement.columnIndex(name);
}

// The statement lives on the heap, so a DbRow referring to it stays valid when the DbStatement is
// moved.
DbStatement::DbStatement(fb::Database& db, fb::Transaction& tx, std::string_view sql)
    : m_statement(engineCall([&] { return std::make_unique<fb::Statement>(db, tx, sql); })) {}

DbStatement::~DbStatement() = default;
DbStatement::DbStatement(DbStatement&&) noexcept = default;
DbStatement& DbStatement::operator=(DbStatement&&) noexcept = default;

DbStatement& DbStatement::bind(int param, std::int64_t value) {
    m_statement->setInt(param, value);
    return *this;
}

DbStatement& DbStatement::bind(int param, std::string_view value) {
    m_statement->setString(param, value);
    return *this;
}

DbStatement& DbStatement::bindNull(int param) {
    m_statement->setNull(param);
    return *this;
}

// Values are bound to parameters 1, 2, … in list order, and an empty value binds null; {5, "a",
// {}} binds 5 to 1, "a" to 2 and null to 3.
DbStatement& DbStatement::bind(SqlParams params) {
    int param = 1;
    for (const SqlValue& value : params) {
        if (const auto* number = std::get_if<std::int64_t>(&value))
            bind(param, *number);
        else if (const auto* text = std::get_if<std::string_view>(&value))
            bind(param, *text);
        else
            bindNull(param);
        ++param;
    }
    return *this;
}

std::uint64_t DbStatement::execute() {
    return engineCall([&] { return m_statement->execute(); });
}

std::uint64_t DbStatement::execute(SqlParams params) {
    bind(params);
    return execute();
}

// The first column of the first row is read as an integer. When there is no row, next() has
// already closed the cursor, so close() is called only after a row was read.
std::optional<std::int64_t> DbStatement::scalar(SqlParams params) {
    bind(params);
    open();
    if (!next())
        return std::nullopt;
    const std::int64_t value = row().getInt(1);
    close();
    return value;
}

// The same prepared statement runs in the work's transaction instead of the one it was prepared
// in.
std::uint64_t DbStatement::execute(DbWork& work) {
    return engineCall([&] { return m_statement->execute(work.transaction()); });
}

void DbStatement::open() {
    engineCall([&] { m_statement->executeQuery(); });
}

bool DbStatement::next() {
    return engineCall([&] { return m_statement->fetch(); });
}

void DbStatement::close() noexcept {
    m_statement->close();
}

DbRow DbStatement::row() const {
    return DbRow(*m_statement);
}

// One DbRow is made before the loop; because it refers to the statement, each call of `each` sees
// the row just fetched, and the final false from next() closes the cursor.
void DbStatement::forEach(const std::function<void(const DbRow&)>& each) {
    open();
    const DbRow current = row();
    while (next())
        each(current);
}

} // namespace corvane::db
