#pragma once
// When a mail the server deferred with a temporary refusal is tried again.

#include <chrono>

namespace corvane::transmit {

/// The back-off of deferred mails: the first try again comes `firstWait` after the deferral, each further
/// try twice as long after the one before, `tries` tries in all; a temporary refusal at the last try fails
/// the mail. A value object; negative settings count as 0 and large ones are held at sane limits.
class DeferralSchedule {
public:
    /// No tries (the default) turns deferral off: a temporary refusal is a failure like any other.
    DeferralSchedule() = default;
    DeferralSchedule(std::chrono::seconds firstWait, int tries);

    /// True when a temporary refusal defers the mail instead of failing it.
    [[nodiscard]] bool enabled() const { return m_tries > 0; }
    /// How often a deferred mail is tried again.
    [[nodiscard]] int tries() const { return m_tries; }
    /// The wait between the attempt before and try `attempt` (1 for the first try again, up to tries()).
    [[nodiscard]] std::chrono::seconds waitBefore(int attempt) const;
    /// True when try `attempt` is the last one: another temporary refusal fails the mail.
    [[nodiscard]] bool isLastTry(int attempt) const { return attempt >= m_tries; }

private:
    std::chrono::seconds m_firstWait{0};
    int m_tries = 0;
};

} // namespace corvane::transmit
