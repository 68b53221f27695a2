/*
 * Runs TDbData::PrepareDatabaseFile on a worker thread behind a progress window. startWork hands
 * the preparation to the worker, whose progress callback emits stepped; a queued connection
 * delivers that to showStep on the window's thread. The worker leaves its result in m_prepared or
 * its exception in m_failure, and workEnded accepts the window only with a prepared copy and no
 * stop asked. The destructor waits for the worker and discards a copy the window did not accept,
 * and PrepareDatabaseFileWithProgress turns the outcome into a returned copy or a thrown error.
 */
#include "database/d_OpenDatabaseProgress.h"

#include "common/UiText.h"
#include "db/DbError.h"
#include "db/TDbData.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::ui {

d_OpenDatabaseProgress::d_OpenDatabaseProgress(db::TDbData& data, std::filesystem::path path, QWidget* parent)
    : WorkerProgressDialog(tr("Opening Database File"), tr("Copying the database file..."), parent),
      m_data(data), m_path(std::move(path)) {
    setObjectName("d_OpenDatabaseProgress");
    setStoppingText(tr("Stopping..."));
    auto* name = new QLabel(ToQ(m_path.filename().string()), this);
    name->setObjectName("fileName");
    // Inserting at index 0 puts the file name above everything the base dialog placed in its
    // layout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, name);
    progressBar()->setRange(0, 100);
    progressBar()->setValue(0);
    // Queued, so showStep always runs on the window's thread although stepped is emitted on the
    // worker.
    connect(this, &d_OpenDatabaseProgress::stepped, this, &d_OpenDatabaseProgress::showStep,
            Qt::QueuedConnection);
}

d_OpenDatabaseProgress::~d_OpenDatabaseProgress() {
    // The worker must have finished before m_prepared is read here and before the members it
    // writes are destroyed.
    joinWorker();
    if (m_prepared && result() != QDialog::Accepted)
        m_data.DiscardPreparedDatabaseFile(*m_prepared);
}

void d_OpenDatabaseProgress::startWork() {
    runOnWorker([this] {
        db::OpenControl control;
        control.stop = &stopFlag();
        control.progress = [this](db::OpenStage stage, int percent) {
            // one step per percent at most reaches the window
            if (stage != db::OpenStage::Copying || percent != m_lastPercent) {
                m_lastPercent = percent;
                emit stepped(static_cast<int>(stage), percent);
            }
        };
        try {
            m_prepared = m_data.PrepareDatabaseFile(m_path, control);
        } catch (...) {
            // Any exception is kept to be rethrown on the caller's thread by
            // PrepareDatabaseFileWithProgress.
            m_failure = std::current_exception();
        }
    });
}

void d_OpenDatabaseProgress::showStep(int stage, int percent) {
    switch (static_cast<db::OpenStage>(stage)) {
    case db::OpenStage::Copying:
        statusText()->setText(tr("Copying the database file..."));
        progressBar()->setRange(0, 100);
        // A negative percent is shown as 0.
        progressBar()->setValue(std::max(0, percent));
        return;
    case db::OpenStage::Checking:
        statusText()->setText(tr("Checking the database file..."));
        break;
    case db::OpenStage::Selecting:
        statusText()->setText(tr("Selecting every record..."));
        break;
    }
    progressBar()->setRange(0, 0); // no measure of these steps: the bar only shows that work goes on
}

void d_OpenDatabaseProgress::workEnded() {
    if (m_prepared && stopRequested()) { // stopped when the last step could no longer be stopped
        m_data.DiscardPreparedDatabaseFile(*m_prepared);
        m_prepared.reset();
    }
    // A refusal or a stop rejects; m_failure then holds the cause if the worker threw.
    if (m_prepared)
        QDialog::accept();
    else
        QDialog::reject();
}

db::PreparedFile PrepareDatabaseFileWithProgress(QWidget* parent, db::TDbData& data,
                                                 const std::filesystem::path& path) {
    d_OpenDatabaseProgress progress(data, path, parent);
    // Both are needed: an accepted window without a copy falls through to the error paths.
    if (progress.exec() == QDialog::Accepted && progress.prepared())
        return *progress.prepared(); // the copy is the caller's now: an accepted window leaves it
    if (progress.failure())
        std::rethrow_exception(progress.failure());
    // Neither a copy nor an exception means the work was stopped.
    throw db::DbError(db::DbErrorKind::Stopped, "Opening the database file was stopped");
}

} // namespace corvane::ui
