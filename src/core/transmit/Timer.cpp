/*
 * Schedules the transmission timer in local time. AcceptTimerSettings checks user input against
 * the current time and builds the settings, and TimerFires then tests them at each check: a dated
 * timer against its moment, an undated one against hour and minute each day. The remaining
 * functions convert between mail::LocalDateTime, std::time_t and display texts.
 */
#include "transmit/Timer.h"

#include <algorithm>
#include <cstdio>

namespace corvane::transmit {

namespace {

/// The year that a `std::tm` counts from; no moment before it can be scheduled.
constexpr int TmYearOrigin = 1900;

std::tm localTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

std::time_t LocalTimeValue(const mail::LocalDateTime& moment) {
    std::tm tm{};
    tm.tm_year = moment.year - TmYearOrigin;
    tm.tm_mon = moment.month - 1;
    tm.tm_mday = moment.day;
    tm.tm_hour = moment.hour;
    tm.tm_min = moment.minute;
    tm.tm_sec = moment.second;
    // -1 lets mktime decide daylight saving time; mktime also normalises out-of-range fields.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TimerClock SystemTimerClock() {
    return [] { return std::time(nullptr); };
}

TimerInput TimerInputOnOpening(const mail::TimerSettings& stored, std::time_t now) {
    const std::tm tm = localTime(now);
    return {stored.dateSet, tm.tm_year + TmYearOrigin, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
            tm.tm_min,      stored.headerTime};
}

bool IsPastDay(int year, int month, int day, std::time_t now) {
    const std::tm tm = localTime(now);
    // Compared as year, month, day in that order; today itself is not past.
    const int today[] = {tm.tm_year + TmYearOrigin, tm.tm_mon + 1, tm.tm_mday};
    const int chosen[] = {year, month, day};
    return std::lexicographical_compare(std::begin(chosen), std::end(chosen), std::begin(today),
                                        std::end(today));
}

TimerAccept AcceptTimerSettings(const TimerInput& input, std::time_t now) {
    TimerAccept result;
    // A number beyond its box's range would schedule a time the countdown never meets (or, normalised,
    // another day): it counts as the nearest time the box allows.
    const int hour = std::clamp(input.hour, 0, MaxTimerHour);
    const int minute = std::clamp(input.minute, 0, MaxTimerMinute);
    // Only a dated timer is rejected for lying in the past, and it returns before accepted is set.
    if (input.setDate && LocalTimeValue({input.year, input.month, input.day, hour, minute, 0}) < now)
        return result;
    mail::TimerSettings& t = result.settings;
    t.isSet = true;
    t.dateSet = input.setDate;
    t.hour = hour;
    t.minute = minute;
    t.headerTime = input.headerTime;
    mail::LocalDateTime scheduled{input.year, input.month, input.day, hour, minute, 0};
    // The date is kept even for an undated timer when it is valid; otherwise scheduled is left as
    // it was.
    if (mail::IsValidScheduledTime(scheduled))
        t.scheduled = scheduled;
    result.accepted = true;
    return result;
}

std::time_t ScheduledMoment(const mail::TimerSettings& timer) {
    // 0 without a date, or for a year that std::tm cannot count.
    if (!timer.scheduled || timer.scheduled->year < TmYearOrigin)
        return 0;
    return LocalTimeValue(*timer.scheduled);
}

bool TimerFires(const mail::TimerSettings& timer, std::time_t now) {
    // A dated timer fires at any check strictly after its moment; an undated one fires at every
    // check within the matching minute.
    if (timer.dateSet)
        return now > ScheduledMoment(timer);
    const std::tm tm = localTime(now);
    return tm.tm_hour == timer.hour && tm.tm_min == timer.minute;
}

std::string ScheduledTimeText(const mail::TimerSettings& timer) {
    char text[64];
    std::string out;
    // The date prefix appears only for a dated timer that has a date; seconds always show as 00.
    if (timer.dateSet && timer.scheduled) {
        std::snprintf(text, sizeof text, "%02d/%02d/%d ", timer.scheduled->day, timer.scheduled->month,
                      timer.scheduled->year);
        out = text;
    }
    std::snprintf(text, sizeof text, "%02d:%02d:00", timer.hour, timer.minute);
    return out + text;
}

std::string CurrentTimeText(std::time_t now) {
    const std::tm tm = localTime(now);
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + TmYearOrigin, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

} // namespace corvane::transmit
