#pragma once
// The texts of the error policy's boxes ("Display dialog"), with the mail number, reply code and reason
// put into the string table's texts.

#include <string>

namespace corvane::transmit {

/// Text 297: mail `mailNumber` failed twice with `code` and `description`; try again, skip or stop?
[[nodiscard]] std::string RetryQuestionText(int mailNumber, int code, const std::string& description);
/// Text 298: mail `mailNumber` cannot be sent at all for `reason`; it is skipped unless the user stops.
[[nodiscard]] std::string SkipQuestionText(int mailNumber, const std::string& reason);

} // namespace corvane::transmit
