// The rules of a timed send: past times refused, when the countdown fires, the texts it shows.
#include "transmit/Timer.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

std::time_t at(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace

TEST(TimerTest, AcceptingRefusesAPastDateButNotAPastHourWithoutDate) {
    const std::time_t now = at(2025, 7, 25, 9, 30, 5);
    transmit::TimerInput input{true, 2025, 7, 25, 9, 30, 0};
    EXPECT_FALSE(transmit::AcceptTimerSettings(input, now).accepted); // second 0 of this minute is past
    input.minute = 31;
    auto later = transmit::AcceptTimerSettings(input, now);
    ASSERT_TRUE(later.accepted);
    EXPECT_TRUE(later.settings.isSet);
    EXPECT_EQ(transmit::ScheduledTimeText(later.settings), "25/07/2025 09:31:00");
    input = {false, 2025, 7, 25, 8, 0, 1};
    auto daily = transmit::AcceptTimerSettings(input, now);
    ASSERT_TRUE(daily.accepted);
    EXPECT_EQ(transmit::ScheduledTimeText(daily.settings), "08:00:00");
    EXPECT_EQ(daily.settings.headerTime, 1);
}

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
    EXPECT_EQ(transmit::CurrentTimeText(at(2025, 7, 5, 7, 8, 9)), "05/07/2025 07:08:09");
}
