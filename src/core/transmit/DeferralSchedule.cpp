#include "transmit/DeferralSchedule.h"

#include <algorithm>

namespace corvane::transmit {

namespace {

/// More tries than this are not kept: with doubled waits they would outlast any run.
constexpr int kMostTries = 16;
/// No single wait is longer than a day, however often it was doubled.
constexpr std::chrono::seconds kLongestWait = std::chrono::hours(24);

} // namespace

DeferralSchedule::DeferralSchedule(std::chrono::seconds firstWait, int tries)
    : m_firstWait(std::clamp(firstWait, std::chrono::seconds(0), kLongestWait)),
      m_tries(std::clamp(tries, 0, kMostTries)) {}

std::chrono::seconds DeferralSchedule::waitBefore(int attempt) const {
    std::chrono::seconds wait = m_firstWait;
    for (int i = 1; i < attempt && wait < kLongestWait; ++i)
        wait *= 2;
    return std::min(wait, kLongestWait);
}

} // namespace corvane::transmit
