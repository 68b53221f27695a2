#pragma once
// The one error of the database layer. Every operation of the recipient database that fails raises it;
// a closed database answers queries with nothing and refuses changes with DbErrorKind::NotOpen. Programming
// errors of the caller (a field number or column name outside the fixed table) stay std::logic_error.

#include <stdexcept>
#include <string>

namespace corvane::db {

namespace fb {
class FbError;
}

/// What went wrong, for callers that react differently (a lock conflict can be retried, a missing database
/// cannot).
enum class DbErrorKind {
    NotOpen,      ///< no database is attached
    Engine,       ///< the engine refused or failed; engineText() says why
    LockConflict, ///< another transaction holds the rows
    TooLong,      ///< a text does not fit its column
    NotADatabase, ///< a file or embedded block cannot be opened as a recipient database
    File,         ///< a file could not be read or written
    Stopped,      ///< the user stopped the work before it was done; nothing of it was kept
};

/// Our own message and, kept apart, the engine's text and code when the engine reported the failure.
/// `what()` joins both for callers that only print.
class DbError : public std::runtime_error {
public:
    DbError(DbErrorKind kind, std::string message, std::string engineText = {}, long engineCode = 0);

    /// The engine's failure, with our message for its kind.
    [[nodiscard]] static DbError fromEngine(const fb::FbError& error);

    [[nodiscard]] DbErrorKind kind() const noexcept { return m_kind; }
    [[nodiscard]] const std::string& message() const noexcept { return m_message; }
    [[nodiscard]] const std::string& engineText() const noexcept { return m_engineText; }
    [[nodiscard]] long engineCode() const noexcept { return m_engineCode; }

private:
    DbErrorKind m_kind;
    std::string m_message;
    std::string m_engineText;
    long m_engineCode;
};

} // namespace corvane::db
