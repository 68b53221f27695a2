// The countdown of a timed send: firing, "Send Now", and the cancel question with the time coming while
// it is open.
#include "transmit/Countdown.h"
#include "transmit/Timer.h"

#include <gtest/gtest.h>

using namespace corvane;
using transmit::Countdown;

namespace {

// Builds the time_t of a local clock time on the same day that Dated() schedules, so tests can
// step second by second around the send time.
std::time_t at(int hour, int minute, int second) {
    return transmit::LocalTimeValue({2025, 7, 25, hour, minute, second});
}

/// Fires at 09:30 on 25 July 2025.
mail::TimerSettings Dated() {
    mail::TimerSettings timer;
    timer.isSet = true;
    timer.dateSet = true;
    timer.hour = 9;
    timer.minute = 30;
    timer.scheduled = mail::LocalDateTime{2025, 7, 25, 9, 30, 0};
    return timer;
}

} // namespace

// tick answers Refresh up to and including the scheduled second, and Fire only at the next one,
// 09:30:01 here. After firing, the countdown is finished and will send; later ticks return None,
// and requestCancel no longer opens the question.
TEST(CountdownTest, RefreshesUntilTheTimeComesThenFiresOnce) {
    Countdown countdown(Dated());
    EXPECT_EQ(countdown.scheduledText(), "25/07/2025 09:30:00");
    EXPECT_EQ(countdown.tick(at(9, 29, 59)), Countdown::Tick::Refresh);
    // currentText is static and formats any time the way scheduledText does: day/month/year, then
    // the clock time.
    EXPECT_EQ(Countdown::currentText(at(9, 29, 59)), "25/07/2025 09:29:59");
    EXPECT_EQ(countdown.tick(at(9, 30, 0)), Countdown::Tick::Refresh);
    EXPECT_EQ(countdown.tick(at(9, 30, 1)), Countdown::Tick::Fire);
    EXPECT_TRUE(countdown.finished());
    EXPECT_TRUE(countdown.sendsNow());
    EXPECT_EQ(countdown.tick(at(9, 30, 2)), Countdown::Tick::None);
    EXPECT_FALSE(countdown.requestCancel());
}

// answerCancel returns whether sending starts. No returns false and puts the countdown back to
// Waiting. Yes also returns false but finishes the countdown without sending, after which even a
// tick past the time does nothing.
TEST(CountdownTest, SendNowAndTheCancelQuestion) {
    Countdown now(Dated());
    now.sendNow();
    EXPECT_EQ(now.state(), Countdown::State::SentNow);
    EXPECT_TRUE(now.sendsNow());

    Countdown cancelled(Dated());
    ASSERT_TRUE(cancelled.requestCancel());
    EXPECT_FALSE(cancelled.requestCancel()); // a second Escape while the question is open asks nothing
    EXPECT_FALSE(cancelled.answerCancel(false));
    EXPECT_EQ(cancelled.state(), Countdown::State::Waiting); // No: the countdown goes on
    EXPECT_EQ(cancelled.tick(at(9, 0, 0)), Countdown::Tick::Refresh);
    ASSERT_TRUE(cancelled.requestCancel());
    EXPECT_FALSE(cancelled.answerCancel(true));
    EXPECT_TRUE(cancelled.finished());
    EXPECT_FALSE(cancelled.sendsNow());
    EXPECT_EQ(cancelled.tick(at(9, 31, 0)), Countdown::Tick::None);
}

// While the question is open, reaching and passing the send time only refreshes. The answer then
// decides: Yes finishes with nothing sent, and No returns true so the send starts at once.
TEST(CountdownTest, TheTimeComingWhileTheQuestionIsOpenWaitsForTheAnswer) {
    struct Case {
        const char* name;
        bool yes;
        bool sends;
    };
    const Case cases[] = {{"Yes: nothing is sent", true, false},
                          {"No: the send starts at once", false, true}};
    for (const Case& c : cases) {
        mail::TimerSettings daily; // 09:30 on any day: the minute is over before a slow answer
        daily.hour = 9;
        daily.minute = 30;
        Countdown countdown(daily);
        ASSERT_TRUE(countdown.requestCancel()) << c.name;
        EXPECT_EQ(countdown.tick(at(9, 30, 10)), Countdown::Tick::Refresh) << c.name;
        EXPECT_EQ(countdown.tick(at(9, 31, 0)), Countdown::Tick::Refresh) << c.name;
        EXPECT_EQ(countdown.answerCancel(c.yes), c.sends) << c.name;
        EXPECT_TRUE(countdown.finished()) << c.name;
        EXPECT_EQ(countdown.sendsNow(), c.sends) << c.name;
    }
}
