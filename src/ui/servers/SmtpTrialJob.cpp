/*
 * Runs trial work on a worker thread while a progress window on the UI thread shows each port
 * being tried. runWithProgress makes the window and a job that the window owns. It connects
 * trying() to the bar and label, Cancel to cancel(), and finished() to closing the window and
 * calling done. start() then runs the work against a Target, which checks the job's cancel flag
 * before every connection. cancel() sets that flag and drops the session from the UI thread, so
 * the trial in progress fails and the rows left are refused.
 */
#include "servers/SmtpTrialJob.h"

#include "detect/SmtpDetect.h"

#include <QProgressDialog>

#include <algorithm>

namespace corvane::ui {

/// The session's trials, refused once the job is cancelled and announced before they start.
class SmtpTrialJob::Target final : public detect::SmtpTrialTarget {
public:
    explicit Target(SmtpTrialJob& job) : m_job(job), m_session(job.m_session) {}

    std::optional<detect::TrialError> connect(const std::string& host, int method, const std::string& user,
                                              const std::string& password, int port,
                                              int connectionType) override {
        // Checked before each trial, so after Cancel the remaining rows fail with "Cancelled." and
        // never reach the session.
        if (m_job.cancelled())
            return detect::TrialError{"Cancelled.", false};
        emit m_job.trying(port, connectionType);
        return m_session.connect(host, method, user, password, port, connectionType);
    }
    // After cancel() the session has already been dropped, so no graceful close is attempted.
    void disconnect(bool graceful) override { m_session.disconnect(graceful && !m_job.cancelled()); }

private:
    SmtpTrialJob& m_job;
    detect::SessionTrialTarget m_session;
};

SmtpTrialJob::SmtpTrialJob(bool allowUntrustedCert, QObject* parent) : QObject(parent) {
    m_session.setAllowUntrustedCert(allowUntrustedCert);
}

SmtpTrialJob::~SmtpTrialJob() {
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void SmtpTrialJob::runWithProgress(QWidget* parent, bool allowUntrustedCert, Work work,
                                   std::function<void()> done) {
    auto* progress = new QProgressDialog("Connecting to the SMTP server...", "Cancel", 0,
                                         static_cast<int>(detect::kDetectionRows.size()), parent);
    progress->setObjectName("trialProgress");
    progress->setWindowTitle("Connecting");
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Shows the window at once instead of after Qt's default delay.
    progress->setMinimumDuration(0);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // Owned by the window, so when the closed window is deleted the job goes with it, and its
    // destructor joins the worker.
    auto* job = new SmtpTrialJob(allowUntrustedCert, progress);
    connect(job, &SmtpTrialJob::trying, progress, [progress](int port, int connectionType) {
        // Advances one step per trial and is capped: with a maximum of 6, a seventh trial leaves
        // the bar at 6.
        progress->setValue(std::min(progress->value() + 1, progress->maximum()));
        progress->setLabelText(QString("Trying port %1 (%2)...")
                                   .arg(port)
                                   .arg(QString::fromStdString(detect::ConnectionTypeLabel(connectionType))));
    });
    connect(progress, &QProgressDialog::canceled, job, &SmtpTrialJob::cancel);
    connect(job, &SmtpTrialJob::finished, progress, [progress, job, done = std::move(done)] {
        // Read before close(), which with WA_DeleteOnClose schedules deletion of the window and
        // the job it owns.
        const bool cancelled = job->cancelled();
        progress->close();
        if (!cancelled && done)
            done();
    });
    progress->setValue(0);
    progress->open();
    job->start(std::move(work));
}

void SmtpTrialJob::start(Work work) {
    m_worker = std::thread([this, work = std::move(work)] {
        Target target(*this);
        work(target);
        emit finished();
    });
}

void SmtpTrialJob::cancel() {
    m_cancelled = true;
    m_session.disconnect(false); // from this thread: the command in progress fails at once
}

} // namespace corvane::ui
