/*
 * Builds DbError values: the constructor keeps our message, the engine's text and code apart and
 * gives std::runtime_error the joined text, and fromEngine picks the kind from what the engine
 * error reports.
 */
#include "db/DbError.h"

#include "db/fb/FbError.h"

namespace corvane::db {

namespace {

std::string joined(const std::string& message, const std::string& engineText) {
    // With no engine text, what() is our message alone; otherwise our message, ": " and the
    // engine's text.
    return engineText.empty() ? message : message + ": " + engineText;
}

} // namespace

DbError::DbError(DbErrorKind kind, std::string message, std::string engineText, long engineCode)
    : std::runtime_error(joined(message, engineText)), m_kind(kind), m_message(std::move(message)),
      m_engineText(std::move(engineText)), m_engineCode(engineCode) {}

DbError DbError::fromEngine(const fb::FbError& error) {
    // Lock conflict is tested before truncation, so an error that reports both becomes
    // LockConflict.
    if (error.isLockConflict())
        return DbError(DbErrorKind::LockConflict, "Another transaction holds the records", error.what(),
                       error.code());
    if (error.isTruncation())
        return DbError(DbErrorKind::TooLong, "A text is longer than its column allows", error.what(),
                       error.code());
    return DbError(DbErrorKind::Engine, "The database engine refused the operation", error.what(),
                   error.code());
}

} // namespace corvane::db
