#pragma once
// The error every Firebird wrapper operation raises.

#include <stdexcept>
#include <string>

namespace corvane::db::fb {

/// A failed engine call: `what()` is the engine's formatted message, `code()` its first GDS code.
class FbError : public std::runtime_error {
public:
    FbError(std::string message, long code) : std::runtime_error(std::move(message)), m_code(code) {}

    [[nodiscard]] long code() const noexcept { return m_code; }
    /// True when the engine refused because another transaction holds the row (lock or update conflict).
    [[nodiscard]] bool isLockConflict() const noexcept;
    /// True when a text did not fit its column ("string right truncation").
    [[nodiscard]] bool isTruncation() const noexcept;

private:
    long m_code;
};

} // namespace corvane::db::fb
