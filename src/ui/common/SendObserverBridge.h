#pragma once
// The send thread's observer on the window side: what the thread reports reaches the UI thread as queued
// signals, and its questions (the error policy's boxes) are answered on the UI thread while only the send
// thread waits.

#include "transmit/SendRequest.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class QWidget;

namespace corvane::ui {

/// The answer the send thread waits for: given once, by the box or by a cancel, whichever comes first.
struct PendingAnswer {
    std::promise<int> promise;
    std::atomic<bool> given{false};
    void give(int answer) {
        if (!given.exchange(true))
            promise.set_value(answer);
    }
};

/// Lives on the UI thread; the send thread calls the SendObserver side. Status, counter and bar are kept
/// as their latest values and reach the UI thread in one queued call at a time, so that a fast run never
/// waits for the window nor floods it. Each question shows its box with
/// MessageBox::askLater on the UI thread and the send thread waits for the answer. `boxParent` owns the
/// boxes (the main window).
class SendObserverBridge : public QObject, public transmit::SendObserver {
    Q_OBJECT
public:
    explicit SendObserverBridge(QWidget* boxParent, QObject* parent = nullptr);

    void status(const std::string& text) override;
    void counter(int mailNumber, int total) override;
    void progressRange(int total) override;
    void progressStep() override;
    SkipAnswer askSkip(int mailNumber, const std::string& reason) override;
    RetryAnswer askRetry(int mailNumber, int code, const std::string& description) override;
    void reconnectFailed() override;
    void runError(const std::string& text) override;
    /// Called on the send thread when the run has ended.
    void runFinished();
    /// The run is being cancelled (UI thread): a question waiting gets "Cancel", later ones at once.
    void cancelQuestions();
    /// A new run starts: its questions are shown again.
    void beginRun();

signals:
    void statusChanged(const QString& text);
    void counterChanged(int mailNumber, int total);
    void progressChanged(int value, int maximum);
    void errorReported(const QString& text);
    void finished();
    // Internal: carry a question to the UI thread.
    void skipAsked(int mailNumber, const QString& reason, std::shared_ptr<PendingAnswer> answer);
    void retryAsked(int mailNumber, int code, const QString& description,
                    std::shared_ptr<PendingAnswer> answer);
    void reconnectFailureTold(std::shared_ptr<PendingAnswer> shown);

private:
    void showSkip(int mailNumber, const QString& reason, std::shared_ptr<PendingAnswer> answer);
    void showRetry(int mailNumber, int code, const QString& description,
                   std::shared_ptr<PendingAnswer> answer);
    void showReconnectFailure(std::shared_ptr<PendingAnswer> shown);

    /// Registers `answer` as waiting; false (answered with Cancel) once the run is being cancelled.
    bool waitingFor(const std::shared_ptr<PendingAnswer>& answer);
    /// The send thread's wait for `answer`; "Cancel" as soon as the run is cancelled, even when the
    /// question never reached the UI thread.
    int waitForAnswer(const std::shared_ptr<PendingAnswer>& answer);

    /// Posts one delivery of the latest values unless one is on its way (send thread).
    void postUpdate();
    /// Emits the latest values (UI thread).
    void deliverUpdate();

    QWidget* m_boxParent;
    std::mutex m_latestMutex;
    QString m_latestStatus; ///< under m_latestMutex
    bool m_statusChanged = false;
    int m_mailNumber = 0;
    int m_total = 0;
    int m_progress = 0;
    int m_progressMaximum = 0;
    std::atomic<bool> m_updatePosted{false};
    std::vector<std::weak_ptr<PendingAnswer>> m_waiting; ///< UI thread only
    std::atomic<bool> m_cancelled{false};
};

} // namespace corvane::ui
