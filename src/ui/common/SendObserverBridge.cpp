/*
 * Relays a send run's callbacks between the send thread and the UI thread. Status, counter and
 * progress calls store the latest values under a mutex and post at most one queued deliverUpdate,
 * which emits whatever is newest, so bursts of updates coalesce. Questions go the other way: the
 * send thread emits a queued signal carrying a shared PendingAnswer, then blocks in waitForAnswer
 * until a box fills it or a cancel gives Cancel.
 */
#include "common/SendObserverBridge.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "transmit/PolicyQuestions.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace corvane::ui {

namespace {
using Promise = std::shared_ptr<PendingAnswer>;
}

SendObserverBridge::SendObserverBridge(QWidget* boxParent, QObject* parent)
    : QObject(parent), m_boxParent(boxParent) {
    // Emitted on the send thread, received on this object's (the UI) thread.
    connect(this, &SendObserverBridge::skipAsked, this, &SendObserverBridge::showSkip, Qt::QueuedConnection);
    connect(this, &SendObserverBridge::retryAsked, this, &SendObserverBridge::showRetry,
            Qt::QueuedConnection);
    connect(this, &SendObserverBridge::reconnectFailureTold, this, &SendObserverBridge::showReconnectFailure,
            Qt::QueuedConnection);
}

void SendObserverBridge::status(const std::string& text) {
    {
        const std::lock_guard lock(m_latestMutex);
        m_latestStatus = QString::fromStdString(text);
        // The flag makes the status signal fire only for a new status, while counter and progress
        // are re-emitted on every delivery.
        m_statusChanged = true;
    }
    postUpdate();
}

void SendObserverBridge::counter(int mailNumber, int total) {
    {
        const std::lock_guard lock(m_latestMutex);
        m_mailNumber = mailNumber;
        m_total = total;
    }
    postUpdate();
}

void SendObserverBridge::progressRange(int total) {
    {
        const std::lock_guard lock(m_latestMutex);
        m_progress = 0;
        m_progressMaximum = total;
    }
    postUpdate();
}

void SendObserverBridge::progressStep() {
    {
        const std::lock_guard lock(m_latestMutex);
        ++m_progress;
    }
    postUpdate();
}

void SendObserverBridge::beginRun() {
    // Clears the cancel so this run's questions are shown again; the zeroed values are what
    // deliverUpdate treats as nothing to show.
    m_cancelled = false;
    const std::lock_guard lock(m_latestMutex);
    m_latestStatus.clear();
    m_statusChanged = false;
    m_mailNumber = m_total = m_progress = m_progressMaximum = 0;
}

void SendObserverBridge::postUpdate() {
    // exchange lets only the first change since the last delivery post a call. Example: ten
    // progressStep calls before the UI thread runs give one deliverUpdate reporting progress 10.
    if (!m_updatePosted.exchange(true))
        QMetaObject::invokeMethod(this, &SendObserverBridge::deliverUpdate, Qt::QueuedConnection);
}

void SendObserverBridge::deliverUpdate() {
    m_updatePosted = false; // a change after this point posts the next delivery
    QString status;
    bool newStatus = false;
    int mailNumber = 0, total = 0, progress = 0, maximum = 0;
    {
        const std::lock_guard lock(m_latestMutex);
        status = m_latestStatus;
        newStatus = std::exchange(m_statusChanged, false);
        mailNumber = m_mailNumber;
        total = m_total;
        progress = m_progress;
        maximum = m_progressMaximum;
    }
    if (newStatus)
        emit statusChanged(status);
    // A zero mail number or maximum means the run has not set them, so nothing is emitted for
    // them.
    if (mailNumber > 0)
        emit counterChanged(mailNumber, total);
    if (maximum > 0)
        emit progressChanged(progress, maximum);
}

void SendObserverBridge::runError(const std::string& text) {
    emit errorReported(QString::fromStdString(text));
}

void SendObserverBridge::runFinished() {
    emit finished();
}

// Blocks the send thread; only Cancel, from the button, from Escape or from a cancel, maps to
// Cancel, and every other answer to Ok.
transmit::SendObserver::SkipAnswer SendObserverBridge::askSkip(int mailNumber, const std::string& reason) {
    auto answer = std::make_shared<PendingAnswer>();
    emit skipAsked(mailNumber, QString::fromStdString(reason), answer);
    return waitForAnswer(answer) == QMessageBox::Cancel ? SkipAnswer::Cancel : SkipAnswer::Ok;
}

transmit::SendObserver::RetryAnswer SendObserverBridge::askRetry(int mailNumber, int code,
                                                                 const std::string& description) {
    auto answer = std::make_shared<PendingAnswer>();
    emit retryAsked(mailNumber, code, QString::fromStdString(description), answer);
    // Yes and No pass through; Cancel, a cancelled wait and anything else give Cancel.
    switch (waitForAnswer(answer)) {
    case QMessageBox::Yes:
        return RetryAnswer::Yes;
    case QMessageBox::No:
        return RetryAnswer::No;
    default:
        return RetryAnswer::Cancel;
    }
}

void SendObserverBridge::reconnectFailed() {
    // The box only tells; the run goes on with its next try once it has been seen.
    auto shown = std::make_shared<PendingAnswer>();
    emit reconnectFailureTold(shown);
    // The value is ignored; the wait only holds the send thread until the box is closed or the run
    // is cancelled.
    waitForAnswer(shown);
}

int SendObserverBridge::waitForAnswer(const Promise& answer) {
    // Polling every 50 ms lets a cancel end the wait even if no box ever answers.
    constexpr auto CancelCheck = std::chrono::milliseconds(50);
    std::future<int> chosen = answer->promise.get_future();
    while (chosen.wait_for(CancelCheck) != std::future_status::ready)
        if (m_cancelled)
            return QMessageBox::Cancel;
    return chosen.get();
}

// Sets the flag the waiting send thread polls and gives Cancel to each pending answer still alive;
// answers already freed are skipped.
void SendObserverBridge::cancelQuestions() {
    m_cancelled = true;
    for (const std::weak_ptr<PendingAnswer>& waiting : m_waiting)
        if (const Promise answer = waiting.lock())
            answer->give(QMessageBox::Cancel);
    m_waiting.clear();
}

// Called from the queued question slots: after a cancel the answer gets Cancel at once and no box
// is shown; otherwise it is kept so cancelQuestions can reach it.
bool SendObserverBridge::waitingFor(const Promise& answer) {
    if (m_cancelled) {
        answer->give(QMessageBox::Cancel);
        return false;
    }
    // Held as a weak pointer, so this list does not keep an answered promise alive.
    m_waiting.push_back(answer);
    return true;
}

void SendObserverBridge::showSkip(int mailNumber, const QString& reason, Promise answer) {
    if (!waitingFor(answer))
        return;
    // Ok is the default; Escape gives Cancel through escapeAnswer, so closing the box stops the
    // run.
    MessageBox::askLater(m_boxParent, UiText(app::text::TransmissionErrorCaption),
                         QString::fromStdString(transmit::SkipQuestionText(mailNumber, reason.toStdString())),
                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Warning,
                         [answer](QMessageBox::StandardButton chosen) { answer->give(chosen); });
}

void SendObserverBridge::showRetry(int mailNumber, int code, const QString& description, Promise answer) {
    if (!waitingFor(answer))
        return;
    // Yes is the default; Escape and the close box give Cancel.
    MessageBox::askLater(
        m_boxParent, UiText(app::text::TransmissionErrorCaption),
        QString::fromStdString(transmit::RetryQuestionText(mailNumber, code, description.toStdString())),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Warning,
        [answer](QMessageBox::StandardButton chosen) { answer->give(chosen); });
}

void SendObserverBridge::showReconnectFailure(Promise shown) {
    if (!waitingFor(shown))
        return;
    QApplication::beep();
    // Whatever closes the box, the answer given is Ok, which releases the send thread.
    MessageBox::askLater(m_boxParent, UiText(app::text::CannotConnectToSmtp),
                         UiText(app::text::TransmissionErrorCaption), QMessageBox::Ok, QMessageBox::Ok,
                         QMessageBox::Information,
                         [shown](QMessageBox::StandardButton) { shown->give(QMessageBox::Ok); });
}

} // namespace corvane::ui
