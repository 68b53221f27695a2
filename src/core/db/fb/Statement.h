#pragma once
// A prepared SQL statement with "?" parameters and, for queries, an open cursor.
// Parameters and columns are numbered from 1. Texts cross the API as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace corvane::db::fb {

class Database;
class Transaction;

class Statement {
public:
    /// Prepares `sql` (dialect 3) in `tx`. Throws FbError. `db` and `tx` must outlive the statement.
    Statement(Database& db, Transaction& tx, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// Runs a statement without parameters or results (DDL and the like) in `tx`. Throws FbError.
    static void executeImmediate(Database& db, Transaction& tx, std::string_view sql);

    void setInt(int param, std::int64_t value);
    void setString(int param, std::string_view value);
    void setNull(int param);

    /// Executes a statement that returns no rows (or a single-row RETURNING) and gives the number of
    /// rows it changed. Closes an open cursor first. Throws FbError.
    std::uint64_t execute();
    /// The same in `tx` instead of the transaction given at preparation: a prepared statement belongs to
    /// the attachment and runs in any of its transactions.
    std::uint64_t execute(Transaction& tx);
    /// Opens the cursor of a query. Throws FbError.
    void executeQuery();
    /// Fetches the next row; false at the end (the cursor is then closed). Throws FbError.
    bool fetch();
    /// Closes the cursor when one is open.
    void close() noexcept;

    [[nodiscard]] int columnCount() const noexcept { return static_cast<int>(m_columns.size()); }
    /// The 1-based column of that name (compared without regard to case), 0 when there is none.
    [[nodiscard]] int columnIndex(std::string_view name) const;
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] std::int64_t getInt(int column) const;   ///< 0 for null
    [[nodiscard]] std::string getString(int column) const; ///< empty for null

private:
    struct Column {
        std::string name;
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    using Param = std::variant<std::monostate, std::int64_t, std::string>;

    void buildOutput();
    void packInput();
    void setParam(int param, Param value);

    Database& m_db;
    Transaction& m_tx;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    Firebird::IMessageMetadata* m_inMeta = nullptr;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    std::vector<Param> m_params;
    std::vector<unsigned> m_inLengths; ///< text room of each parameter in m_inMeta
    std::vector<bool> m_inNumbers;     ///< which parameters m_inMeta describes as numbers
    std::vector<unsigned char> m_inBuffer;
    std::vector<Column> m_columns;
    std::vector<unsigned char> m_outBuffer;
};

} // namespace corvane::db::fb
