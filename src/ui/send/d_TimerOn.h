#pragma once
// The "Timer On" countdown window of a timed send: the scheduled time, the current time, "Send Now" and
// "Cancel".

#include "mail/TimerSettings.h"
#include "transmit/Countdown.h"
#include "transmit/Timer.h"

#include <QDialog>

class QLabel;
class QTimer;

namespace corvane::ui {

/// Counts down to a mail's timer settings on a 250 ms timer (transmit::Countdown decides). Ends accepted,
/// with timeToSend() emitted, when the time comes or on "Send Now"; ends rejected when the user confirms
/// Cancel (or Escape). It cannot be closed from its caption.
class d_TimerOn : public QDialog {
    Q_OBJECT
public:
    d_TimerOn(const mail::TimerSettings& timer, transmit::TimerClock clock, QWidget* parent = nullptr);

    /// One period of the countdown at the clock's time; the window's timer calls it.
    void tick();
    /// True once the countdown ended by firing or by "Send Now".
    [[nodiscard]] bool sendsNow() const { return m_countdown.sendsNow(); }

    /// Cancel and Escape: asks whether to cancel the timer (text 683); Yes ends the countdown.
    void reject() override;

signals:
    /// It is time to send: the scheduled time came or "Send Now" was pressed.
    void timeToSend();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sendNow();
    void finish();

    transmit::Countdown m_countdown;
    transmit::TimerClock m_clock;
    QLabel* m_currentTime;
    QTimer* m_timer;
};

/// Runs the countdown for `timer` modally over `parent`: true when it is time to send (the time came or
/// "Send Now"), false when the user cancelled the timer.
[[nodiscard]] bool RunCountdown(QWidget* parent, const mail::TimerSettings& timer,
                                transmit::TimerClock clock = transmit::SystemTimerClock());

} // namespace corvane::ui
