/*
 * Shows a countdown whose decisions all belong to transmit::Countdown. A QTimer calls tick() every
 * CountdownTickMs, and the Countdown answers whether to refresh the current time, fire, or do
 * nothing. Firing, Send Now and a confirmed cancel all end in finish(), which stops the timer,
 * emits timeToSend() when the countdown sends, and closes the modal loop as accepted or rejected.
 * RunCountdown() runs the window modally and returns sendsNow().
 */
#include "send/d_TimerOn.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace corvane::ui {

namespace text = app::text;

d_TimerOn::d_TimerOn(const mail::TimerSettings& timer, transmit::TimerClock clock, QWidget* parent)
    : QDialog(parent), m_countdown(timer), m_clock(std::move(clock)) {
    setObjectName("d_TimerOn");
    setWindowTitle("Timer On");
    // No close box: the countdown ends by its time, "Send Now" or a confirmed Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* scheduled = new QLabel(ToQ(m_countdown.scheduledText()), this);
    scheduled->setObjectName("scheduledTime");
    scheduled->setAccessibleName("Transmission Time:");
    // The current time is read once here for the first text; tick() keeps it up to date
    // afterwards.
    m_currentTime = new QLabel(ToQ(transmit::Countdown::currentText(m_clock())), this);
    m_currentTime->setObjectName("currentTime");
    m_currentTime->setAccessibleName("Current Time:");

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* sendNow = buttons->addButton("&Send Now", QDialogButtonBox::AcceptRole);
    sendNow->setObjectName("sendNowButton");
    sendNow->setDefault(true);
    QPushButton* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancelButton");

    auto* layout = new QFormLayout(this);
    layout->addRow("Transmission Time:", scheduled);
    layout->addRow("Current Time:", m_currentTime);
    layout->addRow(buttons);

    connect(sendNow, &QPushButton::clicked, this, &d_TimerOn::sendNow);
    connect(cancel, &QPushButton::clicked, this, &d_TimerOn::reject);
    m_timer = new QTimer(this);
    m_timer->setObjectName("countdownTimer");
    m_timer->setInterval(transmit::CountdownTickMs);
    connect(m_timer, &QTimer::timeout, this, &d_TimerOn::tick);
    m_timer->start();
}

void d_TimerOn::tick() {
    const std::time_t now = m_clock();
    switch (m_countdown.tick(now)) {
    case transmit::Countdown::Tick::Refresh:
        m_currentTime->setText(ToQ(transmit::Countdown::currentText(now)));
        break;
    case transmit::Countdown::Tick::Fire:
        finish();
        break;
    case transmit::Countdown::Tick::None:
        break;
    }
}

void d_TimerOn::sendNow() {
    m_countdown.sendNow();
    finish();
}

void d_TimerOn::reject() {
    // When the Countdown refuses a cancel request, Cancel and Escape do nothing.
    if (!m_countdown.requestCancel())
        return;
    // The countdown keeps ticking while the question is open; it fires only after the answer.
    // Enter stops the timer: the user asked to stop, so the answer that sends is never the default.
    const bool yes = MessageBox::ask(this, UiText(text::ApplicationCaption),
                                     UiText(text::CancelTimerQuestion), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes, QMessageBox::Question) == QMessageBox::Yes;
    m_countdown.answerCancel(yes);
    // The window closes only if the Countdown reports it finished after the answer; finish() then
    // picks accepted or rejected from sendsNow().
    if (m_countdown.finished())
        finish();
}

void d_TimerOn::closeEvent(QCloseEvent* event) {
    // Closing by other means, such as the system's close shortcut, is ignored until the countdown
    // has finished.
    if (m_countdown.finished())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void d_TimerOn::finish() {
    m_timer->stop();
    // timeToSend() is emitted before done(), while the modal loop is still running.
    if (m_countdown.sendsNow())
        emit timeToSend();
    done(m_countdown.sendsNow() ? QDialog::Accepted : QDialog::Rejected);
}

bool RunCountdown(QWidget* parent, const mail::TimerSettings& timer, transmit::TimerClock clock) {
    d_TimerOn countdown(timer, std::move(clock), parent);
    // The result of exec() is not used: sendsNow() alone tells whether to send.
    countdown.exec();
    return countdown.sendsNow();
}

} // namespace corvane::ui
