#pragma once
// What became of one mail of a run.

namespace corvane::transmit {

/// A mail's result as the database keeps it; Uncertain (the final "." got no answer) is never written
/// there: the record keeps the result it had and the run journal holds the open question.
enum class MailResult { Sent = 1, Failed = 2, Uncertain = 3 };

} // namespace corvane::transmit
