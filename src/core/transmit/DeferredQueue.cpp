/*
 * Keeps deferred mails in a vector sorted by mail number. defer inserts each mail at its place,
 * with the schedule's wait as its due time. waitUntilDue polls the clock until the earliest due
 * time. takeDue removes the first due mail in run order and counts one more try. takeAll empties
 * the queue at once.
 */
#include "transmit/DeferredQueue.h"

#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace corvane::transmit {

namespace {

/// How often the wait looks at the clock and the stop.
constexpr std::chrono::milliseconds kWaitTick{100};

/// "4:59" or "1:04:59": `left` rounded up to whole seconds.
std::string timeLeftText(std::chrono::system_clock::duration left) {
    // Rounding up shows a remaining 0.2 s as 0:01 rather than 0:00. For example, 3899 s gives
    // 3899/3600 = 1 hour, 299/60 = 4 minutes and 59 seconds, so "1:04:59".
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    constexpr long long kMinute = 60;
    constexpr long long kHour = 60 * kMinute;
    char text[32];
    if (seconds >= kHour)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / kHour, seconds % kHour / kMinute,
                      seconds % kMinute);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / kMinute, seconds % kMinute);
    return text;
}

} // namespace

bool DeferredQueue::mayDeferAgain(const DeferredMail& mail) const {
    return !m_schedule.isLastTry(mail.triesDone);
}

void DeferredQueue::defer(DeferredMail mail, std::chrono::system_clock::time_point now) {
    // triesDone + 1 is the try being scheduled. A first deferral (0 tries done) waits the first
    // wait; the next one waits twice that, up to a day.
    mail.due = now + m_schedule.waitBefore(mail.triesDone + 1);
    // upper_bound places the mail after any with the same number, so mails with equal numbers keep
    // their deferral order.
    const auto at = std::ranges::upper_bound(m_mails, mail.mailNumber, {}, &DeferredMail::mailNumber);
    m_mails.insert(at, std::move(mail));
}

std::chrono::system_clock::time_point DeferredQueue::nextDue() const {
    return std::ranges::min(m_mails, {}, &DeferredMail::due).due;
}

void DeferredQueue::waitUntilDue(SendClock& clock, const std::function<bool()>& stop,
                                 const std::function<void(const std::string&)>& status) const {
    const auto due = nextDue();
    const std::string format = app::LoadResString(app::text::StatusWaitingForDeferred);
    const std::string count = std::to_string(size());
    std::string shown;
    for (auto now = clock.now(); now < due && !stop(); now = clock.now()) {
        std::string text = app::FillIn(format, {count, timeLeftText(due - now)});
        if (text != shown) {
            shown = std::move(text);
            status(shown);
        }
        // Sleeps at most 100 ms, or only until due when that is nearer, so stop is asked often and
        // the wait does not run past the due time.
        clock.sleepFor(std::min<std::chrono::milliseconds>(
            kWaitTick, std::chrono::ceil<std::chrono::milliseconds>(due - now)));
    }
}

std::optional<DeferredMail> DeferredQueue::takeDue(std::chrono::system_clock::time_point now) {
    const auto at = std::ranges::find_if(m_mails, [now](const DeferredMail& m) { return m.due <= now; });
    if (at == m_mails.end())
        return std::nullopt;
    DeferredMail mail = std::move(*at);
    m_mails.erase(at);
    ++mail.triesDone;
    return mail;
}

std::vector<DeferredMail> DeferredQueue::takeAll() {
    return std::exchange(m_mails, {});
}

} // namespace corvane::transmit
