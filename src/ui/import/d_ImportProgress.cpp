/*
 * Runs a job supplied by the caller on the worker of WorkerProgressDialog and turns the job's
 * result into how the dialog ends. startWork stores what the job returned in m_outcome. workEnded
 * reads m_outcome and then accepts or rejects the dialog. RunWithProgress wraps this whole cycle
 * and reports failures.
 */
#include "import/d_ImportProgress.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"

#include <QProgressBar>

#include <exception>

namespace corvane::ui {

d_ImportProgress::d_ImportProgress(Work work, QWidget* parent)
    : WorkerProgressDialog(UiText(app::text::LoadDataTitle), UiText(app::text::ReadingData).trimmed(),
                           parent),
      m_work(std::move(work)) {
    setObjectName("d_ImportProgress");
    progressBar()->setRange(0, 0); // busy: a file's rows are not known before it is read
}

d_ImportProgress::~d_ImportProgress() {
    // The destructor waits for the worker before the members it writes, such as m_outcome, are
    // destroyed.
    joinWorker();
}

void d_ImportProgress::startWork() {
    runOnWorker([this] {
        try {
            m_outcome = m_work(stopFlag());
        } catch (const std::exception& e) { // a file or database failure the work did not catch itself
            // An exception becomes the error text, so it ends the dialog as a failure instead of
            // leaving the worker thread.
            m_outcome = e.what();
        }
    });
}

void d_ImportProgress::workEnded() {
    // A missing outcome (a stop) becomes an empty error and is rejected. Only a present, empty
    // text accepts. Examples: nullopt rejects with error ""; "disk full" rejects with that text;
    // "" accepts.
    m_error = m_outcome.value_or(std::string());
    if (m_outcome && m_error.empty())
        QDialog::accept();
    else
        QDialog::reject();
}

bool RunWithProgress(QWidget* parent, const QString& caption, d_ImportProgress::Work work) {
    d_ImportProgress progress(std::move(work), parent);
    if (progress.exec() == QDialog::Accepted)
        return true;
    // After a stop the error is empty, so a cancel shows no message.
    if (!progress.error().empty())
        MessageBox::warn(parent, caption, ToQ(progress.error()));
    return false;
}

} // namespace corvane::ui
