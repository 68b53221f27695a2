/*
 * Runs one timer countdown as a small state machine. Waiting moves to Asking on requestCancel, to
 * Fired when tick finds the timer due, or to SentNow on sendNow. Asking is resolved by
 * answerCancel. Fired, SentNow and Cancelled are final: every later call leaves them unchanged.
 */
#include "transmit/Countdown.h"

#include "transmit/Timer.h"

#include <utility>

namespace corvane::transmit {

Countdown::Countdown(mail::TimerSettings timer)
    : m_timer(std::move(timer)), m_scheduledText(ScheduledTimeText(m_timer)) {}

std::string Countdown::currentText(std::time_t now) {
    return CurrentTimeText(now);
}

Countdown::Tick Countdown::tick(std::time_t now) {
    if (finished())
        return Tick::None;
    const bool due = TimerFires(m_timer, now);
    if (m_state == State::Asking) {
        // Keeps a due time seen while the question is open, since TimerFires may no longer hold by
        // the time No is answered.
        m_cameWhileAsking = m_cameWhileAsking || due;
        return Tick::Refresh;
    }
    if (!due)
        return Tick::Refresh;
    m_state = State::Fired;
    return Tick::Fire;
}

void Countdown::sendNow() {
    if (!finished())
        m_state = State::SentNow;
}

bool Countdown::requestCancel() {
    if (m_state != State::Waiting)
        return false;
    m_state = State::Asking;
    return true;
}

bool Countdown::answerCancel(bool yes) {
    if (m_state != State::Asking)
        return false;
    if (yes)
        m_state = State::Cancelled;
    else
        m_state = m_cameWhileAsking ? State::Fired : State::Waiting;
    m_cameWhileAsking = false;
    return m_state == State::Fired;
}

bool Countdown::finished() const {
    return m_state == State::Fired || m_state == State::SentNow || m_state == State::Cancelled;
}

} // namespace corvane::transmit
