#pragma once
// The rules of a timed send: what the Timer Settings dialog shows and accepts, when the countdown fires,
// and the two times the countdown window shows. The windows only ask these functions, so the rules are
// the same everywhere.

#include "mail/TimerSettings.h"

#include <ctime>
#include <functional>
#include <string>

namespace corvane::transmit {

/// The local clock of the timer windows, in whole seconds; tests give one that they set.
using TimerClock = std::function<std::time_t()>;

/// The system's clock.
[[nodiscard]] TimerClock SystemTimerClock();

/// The ranges of the dialog's "Hour" and "Minute" boxes.
inline constexpr int MaxTimerHour = 23;
inline constexpr int MaxTimerMinute = 59;

/// The Timer Settings dialog's input.
struct TimerInput {
    bool setDate = false;
    int year = 0, month = 0, day = 0; ///< the calendar's selected day (month 1 to 12)
    int hour = 0, minute = 0;         ///< the two edit boxes (empty counts as 0)
    int headerTime = 0;               ///< 0 "Timer Settings", 1 "Actual Transmission Time"

    bool operator==(const TimerInput&) const = default;
};

/// The outcome of OK in the Timer Settings dialog.
struct TimerAccept {
    bool accepted = false; ///< false: the chosen date and time lie in the past (caption 581, text 582)
    mail::TimerSettings settings;
};

/// What the Timer Settings dialog shows when it opens at the local time `now`: "Set Date" and the header
/// choice as `stored` has them; the day, hour and minute of `now` (the stored moment is not shown).
[[nodiscard]] TimerInput TimerInputOnOpening(const mail::TimerSettings& stored, std::time_t now);

/// True when the calendar day `year`-`month`-`day` lies before the local date of `now`: the dialog then
/// says so (caption 581, text 582) and selects today again. Today itself is never refused here; OK judges
/// its hour and minute.
[[nodiscard]] bool IsPastDay(int year, int month, int day, std::time_t now);

/// Applies OK to `input` at the local time `now`. Hour and minute are first held to 0 to 23 and 0 to 59,
/// as the boxes' arrows hold them. With "Set Date" a target (the day at 00:00 plus the hour and minute)
/// earlier than now is refused; otherwise the settings are stored with IsSet on.
[[nodiscard]] TimerAccept AcceptTimerSettings(const TimerInput& input, std::time_t now);

/// `moment` as a local time value (the system's time zone and daylight saving time).
[[nodiscard]] std::time_t LocalTimeValue(const mail::LocalDateTime& moment);

/// The scheduled moment as a local time value; 0 when there is none or its year lies before 1900.
[[nodiscard]] std::time_t ScheduledMoment(const mail::TimerSettings& timer);

/// True when the countdown fires at `now`: with a date once the clock, in whole seconds, is past the
/// scheduled moment; without one when the local hour and minute equal the set ones (on any day).
[[nodiscard]] bool TimerFires(const mail::TimerSettings& timer, std::time_t now);

/// The countdown's "Transmission Time:" text: "25/07/2025 09:30:00" with a date, "09:30:00" without.
[[nodiscard]] std::string ScheduledTimeText(const mail::TimerSettings& timer);

/// The countdown's "Current Time:" text, "dd/mm/yyyy hh:mm:ss" of the local time `now`.
[[nodiscard]] std::string CurrentTimeText(std::time_t now);

} // namespace corvane::transmit
