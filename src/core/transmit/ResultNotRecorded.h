#pragma once
// The error that ends a run when the result of a mail cannot be written to the recipient database.

#include <stdexcept>
#include <string>

namespace corvane::transmit {

/// The database refused a mail's result. what() says which record and why; the run that raises it stops
/// before the next mail can be taken by the server.
class ResultNotRecorded : public std::runtime_error {
public:
    /// `recordId` is the database id of the record, `reason` the database's own message.
    ResultNotRecorded(int recordId, const std::string& reason)
        : std::runtime_error("The result of the mail to record " + std::to_string(recordId) +
                             " could not be written to the database" +
                             (reason.empty() ? "." : ": " + reason)),
          m_recordId(recordId) {}

    [[nodiscard]] int recordId() const { return m_recordId; }

private:
    int m_recordId;
};

} // namespace corvane::transmit
