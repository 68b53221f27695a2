#pragma once
// A progress window for one piece of work on a worker thread: a status line, a bar and Cancel. The work
// starts when the window is first shown; what it reports arrives queued, so the window stays responsive.

#include <QDialog>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane::ui {

/// "Cancel" (or Escape, or the close box) sets the stop flag and the window waits for the worker; it
/// closes when the worker has returned, through workEnded(). A subclass starts its work in startWork()
/// and must call joinWorker() in its destructor (the worker may use its members).
class WorkerProgressDialog : public QDialog {
    Q_OBJECT
public:
    ~WorkerProgressDialog() override;

public slots:
    void reject() override;

signals:
    /// Emitted on the worker as its last act; reaches the window queued.
    void workerReturned();

protected:
    WorkerProgressDialog(const QString& title, const QString& status, QWidget* parent);

    /// Called once, when the window is first shown: calls runOnWorker.
    virtual void startWork() = 0;
    /// Called on the window's thread once the worker has returned: accept or reject.
    virtual void workEnded() = 0;

    void runOnWorker(std::function<void()> work);
    /// Stops and waits for the worker; safe to call more than once.
    void joinWorker();
    /// Stopping text shown after Cancel.
    void setStoppingText(const QString& text) { m_stoppingText = text; }

    [[nodiscard]] const std::atomic<bool>& stopFlag() const { return m_stop; }
    [[nodiscard]] bool stopRequested() const { return m_stop; }
    QLabel* statusText() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void workerDone();

    QLabel* m_status;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QString m_stoppingText;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    bool m_started = false;
    bool m_running = false;
};

} // namespace corvane::ui
