#pragma once
// The mails of a run that the server deferred, waiting for their next try at the end of the run.

#include "transmit/DeferralSchedule.h"
#include "transmit/SendRequest.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::transmit {

/// One deferred mail: which record, how it is named in the log, and how often it was tried again.
struct DeferredMail {
    std::size_t record = 0;
    int mailNumber = 0;     ///< its number in the run, as the log and the counter show it
    std::string recipients; ///< the recipient line of the log
    int triesDone = 0;      ///< tries after the first attempt so far
    std::chrono::system_clock::time_point due{};
};

/// The deferred mails of one run, their schedule and the wait for the next one. The send thread owns it;
/// it sends and records the mails.
class DeferredQueue {
public:
    explicit DeferredQueue(DeferralSchedule schedule) : m_schedule(schedule) {}

    /// True when a temporary refusal of `mail`'s next try may defer it again (it is not the last try).
    [[nodiscard]] bool mayDeferAgain(const DeferredMail& mail) const;
    /// True when a temporary refusal at a mail's first attempt defers it.
    [[nodiscard]] bool defers() const { return m_schedule.enabled(); }

    /// Queues `mail` after a temporary refusal at `now` (its first attempt or try number triesDone);
    /// its next try is due after the schedule's wait for it.
    void defer(DeferredMail mail, std::chrono::system_clock::time_point now);

    [[nodiscard]] bool empty() const { return m_mails.empty(); }
    [[nodiscard]] std::size_t size() const { return m_mails.size(); }
    /// When the earliest mail is due; only for a queue that is not empty.
    [[nodiscard]] std::chrono::system_clock::time_point nextDue() const;

    /// Waits on `clock` until the earliest mail is due or `stop` returns true (asked at least every tenth of
    /// a second), telling the wait through `status` ("Waiting for 3 deferred recipients, 4:59 left") each
    /// time its text changes. Only for a queue that is not empty.
    void waitUntilDue(SendClock& clock, const std::function<bool()>& stop,
                      const std::function<void(const std::string&)>& status) const;

    /// Takes the mail due at `now` that comes first in the run, or nothing when none is due; the mail
    /// counts one more try.
    [[nodiscard]] std::optional<DeferredMail> takeDue(std::chrono::system_clock::time_point now);
    /// Takes every mail, in run order (the run gives up on them).
    [[nodiscard]] std::vector<DeferredMail> takeAll();

private:
    DeferralSchedule m_schedule;
    std::vector<DeferredMail> m_mails; ///< in run order
};

} // namespace corvane::transmit
