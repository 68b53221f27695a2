#pragma once
// Trial connections to an SMTP server (the automatic set-up, the connection test) on a worker thread,
// with the rows being tried reported to the window and a Cancel that stops the trial in progress.

#include "detect/SmtpDetect.h"
#include "transmit/SmtpSession.h"

#include <QObject>

class QWidget;

#include <atomic>
#include <functional>
#include <thread>

namespace corvane::ui {

/// Runs one piece of trial work on its own thread over its own SMTP session. Signals are emitted on the
/// worker and reach receivers on the UI thread queued. The destructor cancels and waits for the worker.
class SmtpTrialJob : public QObject {
    Q_OBJECT
public:
    /// The work: calls the trials on the target it is given (on the worker thread).
    using Work = std::function<void(detect::SmtpTrialTarget&)>;

    explicit SmtpTrialJob(bool allowUntrustedCert, QObject* parent = nullptr);
    ~SmtpTrialJob() override;

    /// Runs `work` on a new job behind a window-modal progress window (objectName "trialProgress") whose
    /// Cancel stops it; `done` runs on the UI thread when the work returned without being cancelled.
    static void runWithProgress(QWidget* parent, bool allowUntrustedCert, Work work,
                                std::function<void()> done);

    /// Starts `work` on the worker; finished() follows when it returns. Call once.
    void start(Work work);
    /// Stops the trial in progress at once; the trials left fail without connecting.
    void cancel();
    [[nodiscard]] bool cancelled() const { return m_cancelled.load(); }

signals:
    /// A connection to `port` with `connectionType` (0 plain, 1 TLS, 2 STARTTLS) is being tried.
    void trying(int port, int connectionType);
    /// The work has returned.
    void finished();

private:
    class Target;

    transmit::SmtpSession m_session;
    std::atomic<bool> m_cancelled{false};
    std::thread m_worker;
};

} // namespace corvane::ui
