#pragma once
// The error of a run journal that cannot be used: another run holds it, or it cannot be written.

#include <stdexcept>
#include <string>

namespace corvane::transmit {

/// A run journal refused. A run that meets it stops before the server can take the mail in hand, so no
/// mail goes out whose intent is not on disk.
class RunJournalError : public std::runtime_error {
public:
    enum class Kind {
        Busy, ///< another live run on the same user file holds the journal
        Io,   ///< the journal file cannot be created, written or flushed to disk
    };

    RunJournalError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace corvane::transmit
