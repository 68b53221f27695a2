#pragma once
// What the send loop does after a mail failed to go out: try again on a new connection, go on with the next
// mail, ask the user, or end the run.

#include "transmit/SendRequest.h"

#include <optional>

namespace corvane::transmit {

/// The step after a failed attempt, and what goes with it.
struct FailureDecision {
    enum class Next {
        RetryAfterReconnect, ///< reconnect and send the same mail again
        NextMail,            ///< the mail stays failed; the run goes on
        AskUser,             ///< ask (SendObserver::askRetry) and decide again with the answer
        StopRun,             ///< the mail stays failed and nothing after it is sent
    };
    Next next = Next::StopRun;
    int logTextId = 0;          ///< string number of the line the log gets for this step, 0 for none
    bool countsAsError = false; ///< the run's error count grows by one
    bool waitsBeforeNext =
        false; ///< the run waits its connect wait before the next mail (not after the last)
};

/// Decides after a failed attempt. `failureCode` as classified by ClassifySendFailure (a code that ends the
/// run ends it at once); `alreadyRetried`: the mail's one automatic retry is spent; `answer`: the user's
/// answer to the question a previous decision asked for (none before it is asked). Without a retry left,
/// the policy decides: Ignore goes on (counting the error and waiting), Ask asks, Terminate stops.
[[nodiscard]] FailureDecision DecideAfterFailure(int failureCode, bool alreadyRetried, ErrorPolicy policy,
                                                 std::optional<SendObserver::RetryAnswer> answer = {});

} // namespace corvane::transmit
