#pragma once
// The scheduled-send settings kept with a mail.

#include <optional>

namespace corvane::mail {

/// A local date and time as the timer dialog sets it (month 1 to 12).
struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const LocalDateTime&) const = default;
};

/// The timer settings of one mail; a project file keeps them.
struct TimerSettings {
    bool isSet = false;   ///< the settings were accepted at least once (stored, not otherwise used)
    bool dateSet = false; ///< "Set Date": fire once at `scheduled`, otherwise at hour:minute of any day
    std::optional<LocalDateTime> scheduled; ///< the scheduled date and time; empty when none is set
    int hour = 0;                           ///< the hour typed in the dialog
    int minute = 0;                         ///< the minute typed in the dialog
    int headerTime = 0;                     ///< 0 "Timer Settings", 1 "Actual Transmission Time"

    bool operator==(const TimerSettings&) const = default;
};

/// True for a moment that the timer can hold: year 1900 or later, month 1 to 12, day 1 to 31, hour 0 to
/// 23, minute and second 0 to 59.
[[nodiscard]] inline bool IsValidScheduledTime(const LocalDateTime& t) {
    return t.year >= 1900 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

} // namespace corvane::mail
