#pragma once
// What became of one mail of a run.

namespace corvane::transmit {

/// A mail's result as the database keeps it; Uncertain (the final "." got no answer) and NotSent (the run
/// was stopped before the server had the mail) are never written there: the record keeps the result it had,
/// and for Uncertain the run journal holds the open question.
enum class MailResult { Sent = 1, Failed = 2, Uncertain = 3, NotSent = 4 };

} // namespace corvane::transmit
