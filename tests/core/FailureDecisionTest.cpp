// The step after a failed mail: the one automatic retry, then the user's error policy; codes that end the
// run end it whatever the policy.
#include "transmit/FailureDecision.h"
#include "app/TextId.h"
#include "transmit/SmtpError.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane::transmit;
namespace text = corvane::app::text;
using Next = FailureDecision::Next;
using Answer = SendObserver::RetryAnswer;

// While retried is false, an ordinary code gives RetryAfterReconnect whatever the policy. After a
// retry the policy decides: Ignore moves on, Ask with no answer asks the user, and Yes, No and
// Cancel then retry, move on or stop. The user's stop and a missing attachment stop the run even
// on the first failure.
TEST(FailureDecisionTest, RetryOncePolicyAfterAndStopCodesAlways) {
    // 550 serves as an ordinary failure with no special handling.
    constexpr int kRefused = 550;
    struct Case {
        const char* name;
        int code;
        bool retried;
        ErrorPolicy policy;
        // An empty answer means the user has not been asked yet.
        std::optional<Answer> answer;
        // Members left out of a row's braces keep their default values, so the two plain retry
        // rows expect those defaults for the log text, the error count and the wait.
        FailureDecision expected;
    };
    const Case cases[] = {
        {"first failure: retry", kRefused, false, ErrorPolicy::Terminate, {}, {Next::RetryAfterReconnect}},
        {"first time-out: retry", kFailureTimeout, false, ErrorPolicy::Ask, {}, {Next::RetryAfterReconnect}},
        {"ignore: count, wait, go on",
         kRefused,
         true,
         ErrorPolicy::Ignore,
         {},
         {Next::NextMail, text::RetransmissionFailed, true, true}},
        {"ask: ask first",
         kFailureDisconnected,
         true,
         ErrorPolicy::Ask,
         {},
         {Next::AskUser, text::RetransmissionFailed}},
        {"ask, yes: retry again",
         kRefused,
         true,
         ErrorPolicy::Ask,
         Answer::Yes,
         {Next::RetryAfterReconnect, text::ResumedByUser}},
        {"ask, no: count, go on",
         kRefused,
         true,
         ErrorPolicy::Ask,
         Answer::No,
         {Next::NextMail, text::CancelledByUser, true}},
        {"ask, cancel: stop",
         kRefused,
         true,
         ErrorPolicy::Ask,
         Answer::Cancel,
         {Next::StopRun, text::TransmissionTerminated}},
        {"terminate: stop",
         kRefused,
         true,
         ErrorPolicy::Terminate,
         {},
         {Next::StopRun, text::TransmissionTerminated}},
        {"user's stop: no retry",
         kFailureStoppedByUser,
         false,
         ErrorPolicy::Ignore,
         {},
         {Next::StopRun, text::TransmissionTerminated}},
        {"missing attachment: no retry",
         kFailureAttachmentNotFound,
         false,
         ErrorPolicy::Ask,
         {},
         {Next::StopRun, text::TransmissionTerminated}},
    };
    for (const Case& c : cases) {
        // The trace adds the row name to each of the four expectations below.
        SCOPED_TRACE(c.name);
        const FailureDecision d = DecideAfterFailure(c.code, c.retried, c.policy, c.answer);
        // The members are compared one by one, so a failure shows which part of the decision
        // differs.
        EXPECT_EQ(d.next, c.expected.next);
        EXPECT_EQ(d.logTextId, c.expected.logTextId);
        EXPECT_EQ(d.countsAsError, c.expected.countsAsError);
        EXPECT_EQ(d.waitsBeforeNext, c.expected.waitsBeforeNext);
    }
}
