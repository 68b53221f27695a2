/*
 * Runs AssignToGroups for one field on the worker thread once the window is first shown. The
 * worker passes the shared stop flag and reports progress through the queued progressed signal,
 * which showProgress turns into the bar. It leaves its result in m_outcome or its error text in
 * m_failure. workEnded then closes with OK or rejected.
 */
#include "database/d_AutoGroupProgress.h"

#include "app/TextId.h"
#include "common/UiText.h"
#include "db/Cleansing.h"
#include "db/DbError.h"

#include <QProgressBar>

#include <algorithm>
#include <stdexcept>

namespace corvane::ui {

namespace {
constexpr std::size_t ProgressSteps = 200;
} // namespace

d_AutoGroupProgress::d_AutoGroupProgress(db::TDbData& data, int field, QWidget* parent)
    : WorkerProgressDialog(UiText(app::text::AutoGroupTitle), UiText(app::text::AllocatingToGroups), parent),
      m_data(data), m_field(field) {
    setObjectName("d_AutoGroupProgress");
    connect(this, &d_AutoGroupProgress::progressed, this, &d_AutoGroupProgress::showProgress,
            Qt::QueuedConnection);
}

d_AutoGroupProgress::~d_AutoGroupProgress() {
    joinWorker();
}

void d_AutoGroupProgress::startWork() {
    runOnWorker([this] {
        try {
            m_outcome =
                db::AssignToGroups(m_data, m_field, stopFlag(), [this](std::size_t done, std::size_t total) {
                    // a few hundred steps at most reach the window, however many records there are
                    const std::size_t step = std::max<std::size_t>(1, total / ProgressSteps);
                    if (done % step == 0 || done == total)
                        emit progressed(done, total);
                });
        } catch (const std::exception& error) { // DbError, or a field that does not exist
            m_failure = error.what();
        }
    });
}

void d_AutoGroupProgress::showProgress(qulonglong done, qulonglong total) {
    // The range is set on the first report, so the bar switches from busy to counting.
    if (progressBar()->maximum() != static_cast<int>(total))
        progressBar()->setRange(0, static_cast<int>(total));
    progressBar()->setValue(static_cast<int>(done));
}

void d_AutoGroupProgress::workEnded() {
    // The worker has been joined by now, so m_outcome is read after the worker's last write; a
    // stopped or failed run has none and closes rejected.
    if (m_outcome) {
        m_added = m_outcome;
        QDialog::accept();
    } else {
        QDialog::reject();
    }
}

} // namespace corvane::ui
