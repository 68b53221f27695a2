// The rules of a timed send: past times refused, when the countdown fires, the texts it shows.
#include "transmit/Timer.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Builds the test clock through transmit::LocalTimeValue. Every case below can then be written as
// a local date and time rather than as seconds since the epoch.
std::time_t at(int year, int month, int day, int hour, int minute, int second) {
    return transmit::LocalTimeValue({year, month, day, hour, minute, second});
}

} // namespace

// A dated target is compared with the full moment. At 09:30:05, 09:30:00 is refused and 09:31:00
// is accepted. Without a date, 08:00:01 is still accepted at 09:30:05 although it is earlier in
// the day.
TEST(TimerTest, AcceptingRefusesAPastDateButNotAPastHourWithoutDate) {
    const std::time_t now = at(2025, 7, 25, 9, 30, 5);
    // TimerInput has no seconds field: its last member is the header-time choice. So the target
    // always falls on second 0 of its minute.
    transmit::TimerInput input{true, 2025, 7, 25, 9, 30, 0};
    EXPECT_FALSE(transmit::AcceptTimerSettings(input, now).accepted); // second 0 of this minute is past
    input.minute = 31;
    auto later = transmit::AcceptTimerSettings(input, now);
    ASSERT_TRUE(later.accepted);
    EXPECT_TRUE(later.settings.isSet);
    // A dated setting is shown day first, as dd/mm/yyyy hh:mm:ss, with the seconds at 00.
    EXPECT_EQ(transmit::ScheduledTimeText(later.settings), "25/07/2025 09:31:00");
    input = {false, 2025, 7, 25, 8, 0, 1};
    auto daily = transmit::AcceptTimerSettings(input, now);
    ASSERT_TRUE(daily.accepted);
    // Without a date only the time of day is shown. The input's last field, 1 here, is carried
    // into the settings as the header-time choice.
    EXPECT_EQ(transmit::ScheduledTimeText(daily.settings), "08:00:00");
    EXPECT_EQ(daily.settings.headerTime, 1);
}

// A dated timer fires only once its target is strictly past, so the exact second does not fire. A
// daily timer has no scheduled date and fires during every second of its hour and minute on any
// day: 09:30:59 fires, while 09:29:59 and 09:31:00 do not.
TEST(TimerTest, WhenTheCountdownFires) {
    mail::TimerSettings dated;
    dated.dateSet = true;
    dated.hour = 9;
    dated.minute = 30;
    dated.scheduled = mail::LocalDateTime{2025, 7, 25, 9, 30, 0};
    mail::TimerSettings daily;
    daily.hour = 9;
    daily.minute = 30;
    struct Case {
        const char* name;
        const mail::TimerSettings& timer;
        std::time_t now;
        bool fires;
    };
    const Case cases[] = {
        {"dated, on the second", dated, at(2025, 7, 25, 9, 30, 0), false},
        {"dated, one second past", dated, at(2025, 7, 25, 9, 30, 1), true},
        {"dated, next day", dated, at(2025, 7, 26, 8, 0, 0), true},
        {"daily, the minute on another day", daily, at(2026, 1, 3, 9, 30, 59), true},
        {"daily, a minute before", daily, at(2026, 1, 3, 9, 29, 59), false},
        {"daily, a minute after", daily, at(2026, 1, 3, 9, 31, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transmit::TimerFires(c.timer, c.now), c.fires) << c.name;
    // The current-time text uses the same day-first layout with zero padding. 5 July 2025,
    // 07:08:09 gives 05/07/2025 07:08:09.
    EXPECT_EQ(transmit::CurrentTimeText(at(2025, 7, 5, 7, 8, 9)), "05/07/2025 07:08:09");
}

// Opening the dialog drops the stored target of 2020-02-03 06:15 and fills the fields from now. It
// keeps only the date flag and the header-time choice, and the 58 seconds of now are lost because
// the input has no seconds.
TEST(TimerTest, DialogOpensOnTheCurrentTimeKeepingDateAndHeaderChoice) {
    mail::TimerSettings stored;
    stored.isSet = true;
    stored.dateSet = true;
    stored.headerTime = 1;
    stored.hour = 6;
    stored.minute = 15;
    stored.scheduled = mail::LocalDateTime{2020, 2, 3, 6, 15, 0};
    const transmit::TimerInput expected{true, 2025, 12, 31, 23, 59, 1};
    EXPECT_EQ(transmit::TimerInputOnOpening(stored, at(2025, 12, 31, 23, 59, 58)), expected);
    // Default settings give no date and header choice 0, with the fields set to midnight of the
    // given day.
    EXPECT_EQ(transmit::TimerInputOnOpening(mail::TimerSettings{}, at(2026, 1, 2, 0, 0, 0)),
              (transmit::TimerInput{false, 2026, 1, 2, 0, 0, 0}));
}

// Only the calendar day counts. At 23:59:59 on 1 January 2026 that same day is not past, while 31
// December 2025 is, and an earlier year or month outweighs a later day number.
TEST(TimerTest, OnlyADayBeforeTodayIsAPastDay) {
    const std::time_t now = at(2026, 1, 1, 23, 59, 59);
    struct Case {
        const char* name;
        int year, month, day;
        bool past;
    };
    const Case cases[] = {
        {"yesterday, across the year", 2025, 12, 31, true},
        {"today, although its midnight is past", 2026, 1, 1, false},
        {"tomorrow", 2026, 1, 2, false},
        {"an earlier month, later day", 2025, 11, 30, true},
        {"a later year, earlier month", 2027, 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transmit::IsPastDay(c.year, c.month, c.day, now), c.past) << c.name;
}

TEST(TimerTest, HourAndMinuteBeyondTheirBoxesAreHeldToTheirRanges) {
    // Unchecked, hour 99 was stored as typed: a daily timer that never fires. Checked, the date became an
    // invalid moment, stored as none, and the countdown fired at once instead of in four days.
    const std::time_t now = at(2025, 7, 25, 9, 30, 5);
    struct Case {
        const char* name;
        transmit::TimerInput input;
        int hour, minute;
    };
    // Out-of-range fields are clamped, not refused: 99 becomes 23, 60 becomes 59 and negatives
    // become 0. The scheduled moment is built from the clamped values, even for the undated case.
    const Case cases[] = {
        {"hour too large", {true, 2025, 7, 26, 99, 10, 0}, 23, 10},
        {"minute too large", {true, 2025, 7, 26, 8, 60, 0}, 8, 59},
        {"negative numbers", {false, 2025, 7, 26, -1, -5, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const transmit::TimerAccept accepted = transmit::AcceptTimerSettings(c.input, now);
        ASSERT_TRUE(accepted.accepted) << c.name;
        EXPECT_EQ(accepted.settings.hour, c.hour) << c.name;
        EXPECT_EQ(accepted.settings.minute, c.minute) << c.name;
        ASSERT_TRUE(accepted.settings.scheduled.has_value()) << c.name;
        EXPECT_EQ(accepted.settings.scheduled->hour, c.hour) << c.name;
        // The dated targets are on 26 July, a day after now, and the daily target of 00:00 is not
        // the current minute, so none fires.
        EXPECT_EQ(transmit::TimerFires(accepted.settings, now), false) << c.name;
    }
    // The held target is still checked: hour 24 counts as 23:00, which is past at 23:59:30.
    EXPECT_FALSE(
        transmit::AcceptTimerSettings({true, 2025, 7, 25, 24, 0, 0}, at(2025, 7, 25, 23, 59, 30)).accepted);
}
