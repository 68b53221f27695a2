#include "transmit/Timer.h"

#include <cstdio>

namespace corvane::transmit {

namespace {

std::tm localTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::time_t makeLocal(int year, int month, int day, int hour, int minute, int second) {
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

TimerAccept AcceptTimerSettings(const TimerInput& input, std::time_t now) {
    TimerAccept result;
    if (input.setDate && makeLocal(input.year, input.month, input.day, input.hour, input.minute, 0) < now)
        return result;
    mail::TimerSettings& t = result.settings;
    t.isSet = true;
    t.dateSet = input.setDate;
    t.hour = input.hour;
    t.minute = input.minute;
    t.headerTime = input.headerTime;
    mail::LocalDateTime scheduled{input.year, input.month, input.day, input.hour, input.minute, 0};
    if (mail::IsValidScheduledTime(scheduled))
        t.scheduled = scheduled;
    result.accepted = true;
    return result;
}

std::time_t ScheduledMoment(const mail::TimerSettings& timer) {
    if (!timer.scheduled || timer.scheduled->year < 1900)
        return 0;
    const auto& s = *timer.scheduled;
    return makeLocal(s.year, s.month, s.day, s.hour, s.minute, s.second);
}

bool TimerFires(const mail::TimerSettings& timer, std::time_t now) {
    if (timer.dateSet)
        return now > ScheduledMoment(timer);
    const std::tm tm = localTime(now);
    return tm.tm_hour == timer.hour && tm.tm_min == timer.minute;
}

std::string ScheduledTimeText(const mail::TimerSettings& timer) {
    char text[64];
    std::string out;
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
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

} // namespace corvane::transmit
