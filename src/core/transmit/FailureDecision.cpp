#include "transmit/FailureDecision.h"

#include "transmit/SendFailure.h"

namespace corvane::transmit {

namespace {

constexpr int kTextRetryFailed = 499;   // "Retransmission was unsuccessful."
constexpr int kTextRunStopped = 500;    // "Mail transmission terminated."
constexpr int kTextResumedByUser = 503; // "Mail transmission resumed by user."
constexpr int kTextSkippedByUser = 504; // "Mail transmission cancelled by user."

using Next = FailureDecision::Next;

} // namespace

FailureDecision DecideAfterFailure(int failureCode, bool alreadyRetried, ErrorPolicy policy,
                                   std::optional<SendObserver::RetryAnswer> answer) {
    const FailureDecision stop{Next::StopRun, kTextRunStopped};
    if (ClassifySendFailure(failureCode).stopsRun)
        return stop;
    if (!alreadyRetried)
        return {Next::RetryAfterReconnect};
    switch (policy) {
    case ErrorPolicy::Ignore:
        return {Next::NextMail, kTextRetryFailed, true, true};
    case ErrorPolicy::Ask:
        if (!answer)
            return {Next::AskUser, kTextRetryFailed};
        switch (*answer) {
        case SendObserver::RetryAnswer::Yes:
            return {Next::RetryAfterReconnect, kTextResumedByUser};
        case SendObserver::RetryAnswer::No:
            return {Next::NextMail, kTextSkippedByUser, true};
        case SendObserver::RetryAnswer::Cancel:
            return stop;
        }
        break;
    case ErrorPolicy::Terminate:
        break;
    }
    return stop;
}

} // namespace corvane::transmit
