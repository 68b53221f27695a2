#include "database/d_AutoGroupProgress.h"

#include "app/TextId.h"
#include "common/UiText.h"
#include "db/Cleansing.h"
#include "db/DbError.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace corvane::ui {

namespace {
constexpr int MinimumWidth = 360;
constexpr std::size_t ProgressSteps = 200;
} // namespace

d_AutoGroupProgress::d_AutoGroupProgress(db::TDbData& data, int field, QWidget* parent)
    : QDialog(parent), m_data(data), m_field(field) {
    setObjectName("d_AutoGroupProgress");
    setWindowTitle(UiText(app::text::AutoGroupTitle));
    setMinimumWidth(MinimumWidth);
    auto* text = new QLabel(UiText(app::text::AllocatingToGroups), this);
    text->setObjectName("statusText");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progressBar");
    m_progress->setAccessibleName(tr("Progress"));
    m_progress->setRange(0, 0);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName("cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &d_AutoGroupProgress::reject);
    connect(this, &d_AutoGroupProgress::progressed, this, &d_AutoGroupProgress::showProgress,
            Qt::QueuedConnection);
    connect(this, &d_AutoGroupProgress::finished, this, &d_AutoGroupProgress::end, Qt::QueuedConnection);
}

d_AutoGroupProgress::~d_AutoGroupProgress() {
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

void d_AutoGroupProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_running && !m_worker.joinable())
        start();
}

void d_AutoGroupProgress::start() {
    m_running = true;
    m_worker = std::thread([this] {
        try {
            const auto added =
                db::AssignToGroups(m_data, m_field, m_stop, [this](std::size_t done, std::size_t total) {
                    // a few hundred steps at most reach the window, however many records there are
                    const std::size_t step = std::max<std::size_t>(1, total / ProgressSteps);
                    if (done % step == 0 || done == total)
                        emit progressed(done, total);
                });
            emit finished(added.has_value(), added.value_or(0), {});
        } catch (const std::exception& error) { // DbError, or a field that does not exist
            emit finished(false, 0, QString::fromStdString(error.what()));
        }
    });
}

void d_AutoGroupProgress::showProgress(qulonglong done, qulonglong total) {
    if (m_progress->maximum() != static_cast<int>(total))
        m_progress->setRange(0, static_cast<int>(total));
    m_progress->setValue(static_cast<int>(done));
}

void d_AutoGroupProgress::end(bool ended, qulonglong added, const QString& failure) {
    m_worker.join(); // the worker's last act was to report: this only waits for it to return
    m_running = false;
    m_failure = FromQ(failure);
    if (ended) {
        m_added = added;
        QDialog::accept();
    } else {
        QDialog::reject();
    }
}

void d_AutoGroupProgress::reject() {
    if (!m_running) {
        QDialog::reject();
        return;
    }
    m_stop = true; // the window closes when the worker has stopped
    m_cancel->setEnabled(false);
}

void d_AutoGroupProgress::closeEvent(QCloseEvent* event) {
    if (m_running) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace corvane::ui
