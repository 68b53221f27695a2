/*
 * A progress window that runs one job on a std::thread and keeps its own thread free. startWork is
 * called on the first show and hands the job to runOnWorker. The worker's last act is to emit
 * workerReturned, which arrives queued, joins the thread and calls workEnded. Cancel, Escape and
 * the close box only set m_stop while the job runs, so the window closes only after the worker has
 * returned. The destructor stops and joins any worker still running.
 */
#include "database/WorkerProgressDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int MinimumWidth = 380;
} // namespace

WorkerProgressDialog::WorkerProgressDialog(const QString& title, const QString& status, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setMinimumWidth(MinimumWidth);
    m_status = new QLabel(status, this);
    m_status->setObjectName("statusText");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progressBar");
    m_progress->setAccessibleName(tr("Progress"));
    // A range of 0 to 0 shows a busy bar until a subclass sets a real range.
    m_progress->setRange(0, 0);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName("cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &WorkerProgressDialog::reject);
    // Queued so that workerDone, with its join and workEnded, runs on the window's thread and not
    // on the worker that emitted the signal.
    connect(this, &WorkerProgressDialog::workerReturned, this, &WorkerProgressDialog::workerDone,
            Qt::QueuedConnection);
}

WorkerProgressDialog::~WorkerProgressDialog() {
    joinWorker();
}

void WorkerProgressDialog::joinWorker() {
    // The flag is raised before the join, so a worker that checks it stops instead of making the
    // join wait for the whole job.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

void WorkerProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the window again does not start a second worker.
    if (!m_started) {
        m_started = true;
        startWork();
    }
}

void WorkerProgressDialog::runOnWorker(std::function<void()> work) {
    m_running = true;
    m_worker = std::thread([this, work = std::move(work)] {
        work();
        emit workerReturned();
    });
}

void WorkerProgressDialog::workerDone() {
    m_worker.join(); // the worker's last act was to report: this only waits for it to return
    m_running = false;
    workEnded();
}

void WorkerProgressDialog::reject() {
    if (!m_running) {
        QDialog::reject();
        return;
    }
    m_stop = true; // the window closes when the worker has stopped
    m_cancel->setEnabled(false);
    if (!m_stoppingText.isEmpty())
        m_status->setText(m_stoppingText);
}

void WorkerProgressDialog::closeEvent(QCloseEvent* event) {
    if (m_running) {
        // A close during the run is refused and turned into a cancel; the window then closes
        // through workEnded.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace corvane::ui
