#pragma once
// The "Timer Settings" dialog: the hour and minute of a timed send, optionally its date, and which time
// the mail header is to carry.

#include "mail/TimerSettings.h"
#include "transmit/Timer.h"

#include <QDialog>

#include <optional>

class QCalendarWidget;
class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace corvane::ui {

/// Edits a copy of a mail's timer settings. Opens on the current date and time of its clock, with
/// "Set Date" and the header choice as stored; OK refuses a date and time in the past (the rules are
/// transmit/Timer.h) and keeps the accepted settings for settings().
class d_Settings : public QDialog {
    Q_OBJECT
public:
    d_Settings(const mail::TimerSettings& stored, transmit::TimerClock clock, QWidget* parent = nullptr);

    /// The settings accepted with OK (the stored ones until then).
    [[nodiscard]] const mail::TimerSettings& settings() const { return m_settings; }

    void accept() override;

private:
    void daySelected();
    void tellPast();
    [[nodiscard]] transmit::TimerInput input() const;

    transmit::TimerClock m_clock;
    mail::TimerSettings m_settings;
    QCheckBox* m_setDate;
    QCalendarWidget* m_calendar;
    QSpinBox* m_hour;
    QSpinBox* m_minute;
    QRadioButton* m_timerSettings;
    QRadioButton* m_actualTime;
};

/// "Set Timer...": runs the dialog over `stored`; the accepted settings, or nothing on Cancel.
[[nodiscard]] std::optional<mail::TimerSettings>
EditTimerSettings(QWidget* parent, const mail::TimerSettings& stored,
                  transmit::TimerClock clock = transmit::SystemTimerClock());

} // namespace corvane::ui
