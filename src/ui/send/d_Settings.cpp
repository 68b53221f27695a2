/*
 * Builds the Timer Settings dialog from the values TimerInputOnOpening() derives from the stored
 * settings and the clock's current time, and reads the widgets back as a TimerInput. The past-time
 * rules stay in transmit: daySelected() refuses a past day as soon as it is picked, and accept()
 * closes only when AcceptTimerSettings() accepts the whole input. The clock is kept and asked
 * again at each check, so a time that was valid when the dialog opened can be refused later.
 * EditTimerSettings() wraps the dialog for callers that want the settings or nothing.
 */
#include "send/d_Settings.h"

#include "app/TextId.h"
#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvane::ui {

namespace text = app::text;

namespace {

/// The number a box holds; an emptied box counts as 0.
int BoxNumber(const QSpinBox* box) {
    // The text is checked before value(), so a box the user has just cleared counts as 0 even
    // before correction runs.
    return box->cleanText().trimmed().isEmpty() ? 0 : box->value();
}

QSpinBox* NumberBox(QWidget* parent, const char* name, int maximum, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // Each box covers 0 to its maximum, for example 0 to MaxTimerHour for the hour.
    box->setRange(0, maximum);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue); // an emptied box becomes 0
    box->setValue(value);
    return box;
}

} // namespace

d_Settings::d_Settings(const mail::TimerSettings& stored, transmit::TimerClock clock, QWidget* parent)
    : QDialog(parent), m_clock(std::move(clock)), m_settings(stored) {
    setObjectName("d_Settings");
    setWindowTitle("Timer Settings");
    // The widgets show values derived from the stored settings and the current time, not the
    // stored settings alone.
    const transmit::TimerInput shown = transmit::TimerInputOnOpening(stored, m_clock());

    m_setDate = new QCheckBox("Set &Date", this);
    m_setDate->setObjectName("setDate");
    m_setDate->setChecked(shown.setDate);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName("calendar");
    m_calendar->setAccessibleName(tr("Date"));
    // The calendar's own controls have no names of their own for a screen reader.
    const std::pair<const char*, QString> parts[] = {
        {"qt_calendar_prevmonth", tr("Previous month")},
        {"qt_calendar_nextmonth", tr("Next month")},
        {"qt_calendar_monthbutton", tr("Month")},
        {"qt_calendar_yearbutton", tr("Year")},
        {"qt_calendar_yearedit", tr("Year")},
        {"qt_calendar_calendarview", tr("Days")},
    };
    // The parts are looked up by Qt's internal object names; a part that is not found is skipped
    // and keeps no name.
    for (const auto& [part, name] : parts)
        if (auto* control = m_calendar->findChild<QWidget*>(part))
            control->setAccessibleName(name);
    m_calendar->setSelectedDate(QDate(shown.year, shown.month, shown.day));
    m_calendar->setEnabled(shown.setDate);

    m_hour = NumberBox(this, "hour", transmit::MaxTimerHour, shown.hour);
    m_hour->setAccessibleName("Hour");
    auto* hourLabel = new QLabel("&Hour", this);
    hourLabel->setBuddy(m_hour);
    m_minute = NumberBox(this, "minute", transmit::MaxTimerMinute, shown.minute);
    m_minute->setAccessibleName("Minute");
    auto* minuteLabel = new QLabel("&Minute", this);
    minuteLabel->setBuddy(m_minute);

    auto* header = new QGroupBox("Mail Header Transmission Time", this);
    header->setObjectName("headerTime");
    m_timerSettings = new QRadioButton("&Timer Settings", header);
    m_timerSettings->setObjectName("headerTimerSettings");
    // headerTime 0 checks Timer Settings and 1 checks Actual Transmission Time; any other value
    // leaves both unchecked.
    m_timerSettings->setChecked(shown.headerTime == 0);
    m_actualTime = new QRadioButton("&Actual Transmission Time", header);
    m_actualTime->setObjectName("headerActualTime");
    m_actualTime->setChecked(shown.headerTime == 1);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(m_timerSettings);
    headerLayout->addWidget(m_actualTime);

    auto* time = new QGridLayout;
    time->addWidget(hourLabel, 0, 0);
    time->addWidget(m_hour, 0, 1);
    time->addWidget(minuteLabel, 0, 2);
    time->addWidget(m_minute, 0, 3);
    time->setColumnStretch(4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_setDate);
    layout->addWidget(m_calendar);
    layout->addLayout(time);
    layout->addWidget(header);
    layout->addWidget(OkCancelButtons(this));

    connect(m_setDate, &QCheckBox::toggled, m_calendar, &QWidget::setEnabled);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &d_Settings::daySelected);
}

transmit::TimerInput d_Settings::input() const {
    const QDate day = m_calendar->selectedDate();
    // The header choice goes back as 0 for Timer Settings and 1 otherwise, the reverse of the
    // mapping at opening.
    return {m_setDate->isChecked(),
            day.year(),
            day.month(),
            day.day(),
            BoxNumber(m_hour),
            BoxNumber(m_minute),
            m_timerSettings->isChecked() ? 0 : 1};
}

void d_Settings::tellPast() {
    MessageBox::inform(this, text::TimerCaption, text::TimeInThePast);
}

/// A day before today is refused at once and today selected again.
void d_Settings::daySelected() {
    const std::time_t now = m_clock();
    const QDate day = m_calendar->selectedDate();
    // Resetting to today below fires selectionChanged again, but today is not past, so that call
    // returns here.
    if (!transmit::IsPastDay(day.year(), day.month(), day.day(), now))
        return;
    tellPast();
    // Today is derived the same way as at opening, from the stored settings and this moment.
    const transmit::TimerInput today = transmit::TimerInputOnOpening(m_settings, now);
    m_calendar->setSelectedDate(QDate(today.year, today.month, today.day));
}

void d_Settings::accept() {
    // The clock is read again, because the chosen time may have passed while the dialog was open.
    const transmit::TimerAccept result = transmit::AcceptTimerSettings(input(), m_clock());
    if (!result.accepted) {
        tellPast(); // the user's input stays for a correction
        return;
    }
    // m_settings changes only here, so after Cancel settings() still returns the stored values.
    m_settings = result.settings;
    QDialog::accept();
}

std::optional<mail::TimerSettings> EditTimerSettings(QWidget* parent, const mail::TimerSettings& stored,
                                                     transmit::TimerClock clock) {
    d_Settings dialog(stored, std::move(clock), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

} // namespace corvane::ui
