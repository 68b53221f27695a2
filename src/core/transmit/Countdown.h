#pragma once
// The decisions of the "Timer On" countdown window, apart from the window: when it fires, what each tick
// shows, "Send Now" and the cancel question.

#include "mail/TimerSettings.h"

#include <ctime>
#include <string>

namespace corvane::transmit {

/// The period of the countdown window's timer, in milliseconds.
inline constexpr int CountdownTickMs = 250;

/// One run of the countdown for a mail's timer settings. The window calls tick() on each timer period,
/// sendNow() and requestCancel()/answerCancel() on its buttons, and closes once finished(); the send
/// starts when sendsNow() is true.
class Countdown {
public:
    /// Where the countdown is.
    enum class State {
        Waiting,   ///< counting down
        Asking,    ///< the cancel question is open; the countdown does not fire meanwhile
        Fired,     ///< the scheduled time came
        SentNow,   ///< "Send Now"
        Cancelled, ///< the cancel question was answered Yes
    };
    /// What one tick asks of the window.
    enum class Tick {
        Refresh, ///< show currentText(now) anew
        Fire,    ///< stop the timer and close: it is time to send
        None,    ///< the countdown has ended: nothing to do
    };

    explicit Countdown(mail::TimerSettings timer);

    /// The "Transmission Time:" text.
    [[nodiscard]] const std::string& scheduledText() const { return m_scheduledText; }
    /// The "Current Time:" text at the local time `now`.
    [[nodiscard]] static std::string currentText(std::time_t now);

    /// A timer period at `now`. A time that comes while the cancel question is open is kept: answering No
    /// then fires at once (a daily timer would otherwise wait a whole day).
    [[nodiscard]] Tick tick(std::time_t now);
    /// "Send Now": ends the countdown so that the send starts.
    void sendNow();
    /// Cancel or Escape: true when the question "Do you want to cancel the timer?" (text 683) is to be
    /// asked now; false while it is already open or once the countdown has ended.
    [[nodiscard]] bool requestCancel();
    /// The question's answer. Yes ends the countdown with nothing sent; No goes on counting, firing at once
    /// when the time came meanwhile. True when the countdown fired by this answer.
    bool answerCancel(bool yes);

    [[nodiscard]] State state() const { return m_state; }
    /// True once the countdown has ended in any way.
    [[nodiscard]] bool finished() const;
    /// True when it ended by firing or by "Send Now": the caller starts the transmission.
    [[nodiscard]] bool sendsNow() const { return m_state == State::Fired || m_state == State::SentNow; }

private:
    mail::TimerSettings m_timer;
    std::string m_scheduledText;
    State m_state = State::Waiting;
    bool m_cameWhileAsking = false;
};

} // namespace corvane::transmit
