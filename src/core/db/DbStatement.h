#pragma once
// A prepared statement of the recipient database with "?" parameters and, for queries, a cursor.
// Parameters and columns are numbered from 1; texts are UTF-8. Every engine failure raises DbError.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::db {

namespace fb {
class Database;
class Statement;
class Transaction;
} // namespace fb

class DbWork;

/// One value for a "?" of a statement: null, a number or a text (copied when bound).
using SqlValue = std::variant<std::monostate, std::int64_t, std::string_view>;
/// The values of a statement's parameters in order.
using SqlParams = std::initializer_list<SqlValue>;

/// The current row of a query, valid until the cursor moves.
class DbRow {
public:
    explicit DbRow(const fb::Statement& statement) : m_statement(statement) {}
    [[nodiscard]] std::int64_t getInt(int column) const;   ///< 0 for null
    [[nodiscard]] std::string getString(int column) const; ///< empty for null
    /// The 1-based column of that name (compared without regard to case), 0 when there is none.
    [[nodiscard]] int columnIndex(std::string_view name) const;

private:
    const fb::Statement& m_statement;
};

/// Owns one prepared statement of one transaction: the main transaction (DbAccess::prepare) or a DbWork's.
/// Use it only while the DbAccess it came from (or that guards the DbWork) is held.
class DbStatement {
public:
    /// Prepares `sql` in `tx`. Raises DbError.
    DbStatement(fb::Database& db, fb::Transaction& tx, std::string_view sql);
    ~DbStatement();
    DbStatement(DbStatement&&) noexcept;
    DbStatement& operator=(DbStatement&&) noexcept;

    DbStatement& bind(int param, std::int64_t value);
    DbStatement& bind(int param, std::string_view value);
    DbStatement& bindNull(int param);
    /// Binds `params` to parameters 1, 2, ... in order.
    DbStatement& bind(SqlParams params);

    /// Runs a statement without rows in its own transaction; the number of rows it changed.
    std::uint64_t execute();
    /// Binds `params` and runs the statement; the number of rows it changed.
    std::uint64_t execute(SqlParams params);
    /// Binds `params`, runs the query and gives the first column of its first row (nothing without rows).
    [[nodiscard]] std::optional<std::int64_t> scalar(SqlParams params);
    /// The same in `work`'s transaction (a statement belongs to the attachment, not to a transaction).
    std::uint64_t execute(DbWork& work);
    /// Opens the query's cursor (closing one that is open).
    void open();
    /// Moves to the next row; false at the end (the cursor is then closed).
    bool next();
    void close() noexcept;
    /// The current row after next() returned true.
    [[nodiscard]] DbRow row() const;
    /// Opens the cursor and calls `each` for every row.
    void forEach(const std::function<void(const DbRow&)>& each);

private:
    std::unique_ptr<fb::Statement> m_statement;
};

} // namespace corvane::db
