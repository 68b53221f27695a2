#pragma once
// How the send loop reports a message the session failed to send, by the failure code of the error.

namespace corvane::transmit {

/// What the log gets for a failed message and what else follows.
struct SendFailureReport {
    int explanationId = 0;      ///< string number of the explanation line, 0 for none
    bool logDescription = true; ///< the error's description follows the explanation
    bool stopsRun = false;      ///< the cancel flag is set: the mail fails and the run ends
};

/// The report for `failureCode` (SmtpError::failureCode()): the replies 503, 521, 550 and 553 get an
/// explanation and the description; the special kFailure codes only their explanation (a missing attachment
/// and the user's stop also end the run); every other code only the description.
[[nodiscard]] SendFailureReport ClassifySendFailure(int failureCode);

} // namespace corvane::transmit
