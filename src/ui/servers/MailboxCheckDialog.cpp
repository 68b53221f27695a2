/*
 * Base of the mailbox check windows. start() gets a check from the subclass's makeCheck, reporting
 * to a CheckObserverBridge whose signals reach the progress bar, the status line and finish()
 * through queued connections, so calls made on the worker are carried out on the UI thread.
 * cancel() asks a running check to stop; finish() joins it, keeps its result and closes with OK
 * unless a stop was asked. The optional make-durable step runs on the UI thread while the worker
 * blocks on a promise; the mutex-guarded m_pendingSave lets either that queued call or the
 * destructor answer it exactly once.
 */
#include "servers/MailboxCheckDialog.h"

#include "common/UiText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <future>

namespace corvane::ui {

namespace {
/// Room for the longest status text without the window growing while a check runs.
constexpr int MinimumWidth = 460;
} // namespace

/// A make-durable step the worker waits for; answered once, on the UI thread or when the window goes.
struct MailboxCheckDialog::PendingSave {
    // The answer: whether the changes were made durable, and the reason when not.
    std::promise<std::pair<bool, std::string>> promise;
};

MailboxCheckDialog::MailboxCheckDialog(const QString& title, const QString& idleText,
                                       std::filesystem::path logFile, QWidget* parent)
    : QDialog(parent), m_logFile(std::move(logFile)), m_bridge(new CheckObserverBridge(this)) {
    setWindowTitle(title);
    setMinimumWidth(MinimumWidth);
    m_status = new QLabel(idleText, this);
    m_status->setObjectName("statusText");
    m_status->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progressBar");
    m_progress->setAccessibleName(tr("Progress"));
    // A range of 0 to 1 at 0 shows an empty bar; a range of 0 to 0 would show a busy one.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_checkButton = new QPushButton(tr("&Check"), this);
    m_checkButton->setObjectName("checkButton");
    m_checkButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName("cancelButton");
    // Enter then goes to "Check", the default button, rather than to "Cancel".
    m_cancelButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_checkButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_checkButton, &QPushButton::clicked, this, &MailboxCheckDialog::start);
    connect(m_cancelButton, &QPushButton::clicked, this, &MailboxCheckDialog::cancel);
    // Queued, so that signals the bridge emits on the worker run their slots on the UI thread.
    connect(
        m_bridge, &CheckObserverBridge::rangeSet, m_progress,
        [this](int maximum) { m_progress->setRange(0, maximum); }, Qt::QueuedConnection);
    connect(m_bridge, &CheckObserverBridge::positionSet, m_progress, &QProgressBar::setValue,
            Qt::QueuedConnection);
    connect(m_bridge, &CheckObserverBridge::statusShown, m_status, &QLabel::setText, Qt::QueuedConnection);
    connect(m_bridge, &CheckObserverBridge::checkFinished, this, &MailboxCheckDialog::finish,
            Qt::QueuedConnection);
}

MailboxCheckDialog::~MailboxCheckDialog() {
    // Must come before the reset: a worker waiting in makeDurableOnUiThread would otherwise never
    // return, and the reset, which waits for the worker, would never end.
    answerPendingSave(false, "the check window was closed");
    m_check.reset(); // asks the worker to stop and waits for it
}

void MailboxCheckDialog::start() {
    // A second "Check" while a run is going is ignored.
    if (m_check)
        return;
    m_checkButton->setEnabled(false);
    m_cancelButton->setEnabled(true);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_check = makeCheck(*m_bridge);
    m_check->setLogFile(m_logFile);
    if (m_makeDurable)
        m_check->setMakeDurable([this](std::string& error) { return makeDurableOnUiThread(error); });
    m_check->Start();
}

void MailboxCheckDialog::cancel() {
    // With no run the window closes as rejected; with one, only a stop is asked and the window
    // stays until finish().
    if (!m_check) {
        QDialog::reject();
        return;
    }
    m_checkButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    m_check->RequestStop();
}

void MailboxCheckDialog::reject() {
    cancel(); // Escape and the close box act as "Cancel"
}

void MailboxCheckDialog::closeEvent(QCloseEvent* event) {
    // While a run is going, closing is refused and turned into a stop request.
    if (m_check) {
        event->ignore();
        cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void MailboxCheckDialog::finish(const mailbox::CheckResult& result) {
    m_check.reset(); // the worker has made its last call: this only joins it
    m_result = result;
    // Once any run counted records, this stays true for the window's lifetime.
    m_changedDatabase = m_changedDatabase || result.count > 0;
    m_status->setText(ToQ(result.text));
    if (m_progress->maximum() == 0) // an empty mailbox: a full bar, not a busy one
        m_progress->setRange(0, 1);
    m_progress->setValue(m_progress->maximum());
    m_checkButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    emit checkEnded();
    // A stopped run keeps the window open with its result text showing.
    if (!result.stopRequested)
        accept();
}

bool MailboxCheckDialog::makeDurableOnUiThread(std::string& error) {
    // Shared, so the queued call and answerPendingSave hold the same request; comparing pointers
    // tells whether this request is still the pending one.
    auto pending = std::make_shared<PendingSave>();
    auto future = pending->promise.get_future();
    {
        const std::lock_guard lock(m_pendingMutex);
        m_pendingSave = pending;
    }
    QMetaObject::invokeMethod(
        this,
        [this, pending] {
            {
                const std::lock_guard lock(m_pendingMutex);
                if (m_pendingSave != pending)
                    return; // answered already
                // Cleared under the lock before the step runs, so answerPendingSave can no longer
                // set the promise a second time.
                m_pendingSave.reset();
            }
            std::string reason;
            const bool saved = m_makeDurable(reason);
            pending->promise.set_value({saved, reason});
        },
        Qt::QueuedConnection);
    // Blocks the worker until the UI thread or the destructor answers.
    auto [saved, reason] = future.get();
    error = std::move(reason);
    return saved;
}

void MailboxCheckDialog::answerPendingSave(bool saved, const std::string& error) {
    const std::lock_guard lock(m_pendingMutex);
    if (!m_pendingSave)
        return;
    m_pendingSave->promise.set_value({saved, error});
    m_pendingSave.reset();
}

} // namespace corvane::ui
