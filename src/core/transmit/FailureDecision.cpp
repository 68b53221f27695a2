/*
 * Maps a failed attempt to the next step. A failure code that stops the run wins first, then the
 * mail's single automatic retry, then the error policy. Ask needs a second call that carries the
 * user's answer.
 */
#include "transmit/FailureDecision.h"

#include "app/TextId.h"
#include "transmit/SendFailure.h"

namespace corvane::transmit {

namespace {

using Next = FailureDecision::Next;

} // namespace

FailureDecision DecideAfterFailure(int failureCode, bool alreadyRetried, ErrorPolicy policy,
                                   std::optional<SendObserver::RetryAnswer> answer) {
    const FailureDecision stop{Next::StopRun, app::text::TransmissionTerminated};
    if (ClassifySendFailure(failureCode).stopsRun)
        return stop;
    if (!alreadyRetried)
        return {Next::RetryAfterReconnect};
    switch (policy) {
    case ErrorPolicy::Ignore:
        return {Next::NextMail, app::text::RetransmissionFailed, true, true};
    case ErrorPolicy::Ask:
        if (!answer)
            return {Next::AskUser, app::text::RetransmissionFailed};
        switch (*answer) {
        case SendObserver::RetryAnswer::Yes:
            return {Next::RetryAfterReconnect, app::text::ResumedByUser};
        case SendObserver::RetryAnswer::No:
            return {Next::NextMail, app::text::CancelledByUser, true};
        case SendObserver::RetryAnswer::Cancel:
            return stop;
        }
        // Reached only for an answer outside the three enum values, which then falls through to
        // stopping the run, as Terminate does.
        break;
    case ErrorPolicy::Terminate:
        break;
    }
    return stop;
}

} // namespace corvane::transmit
