#pragma once
// What the returned-mail and the unsubscribe check windows share: a status line, a progress bar, "Check"
// and "Cancel", the check on a worker thread and its progress arriving through queued signals.

#include "common/CheckObserverBridge.h"
#include "mailbox/MailboxCheck.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane::ui {

/// A mailbox check window. "Check" starts a run; "Cancel" (or Escape) asks a running check to stop after
/// the message in hand and closes the window when none runs. A run that ends without a stop request
/// closes the window with OK; the last status text is then the result. The window cannot be closed while
/// a check runs.
class MailboxCheckDialog : public QDialog {
    Q_OBJECT
public:
    /// The step that makes the check's database changes durable, run on the UI thread while the worker
    /// waits; false with the reason in its argument when nothing was made durable (processed mails then
    /// stay on the server).
    using MakeDurable = std::function<bool(std::string& error)>;

    ~MailboxCheckDialog() override;

    void setMakeDurable(MakeDurable makeDurable) { m_makeDurable = std::move(makeDurable); }
    /// The last run's result; its text is the last status shown.
    [[nodiscard]] const mailbox::CheckResult& result() const { return m_result; }
    [[nodiscard]] bool running() const { return m_check != nullptr; }
    /// Some run of this window acted on the database.
    [[nodiscard]] bool changedDatabase() const { return m_changedDatabase; }

    void reject() override;

signals:
    /// A run ended; the database may have changed (the record view should be shown anew).
    void checkEnded();

protected:
    /// `idleText` is the status line shown before the first run; `logFile` receives the status texts.
    MailboxCheckDialog(const QString& title, const QString& idleText, std::filesystem::path logFile,
                       QWidget* parent);
    /// A new check of this window's kind reporting to `observer`.
    [[nodiscard]] virtual std::unique_ptr<mailbox::MailboxCheck>
    makeCheck(mailbox::CheckObserver& observer) = 0;

    void closeEvent(QCloseEvent* event) override;

private:
    void start();
    void cancel();
    void finish(const mailbox::CheckResult& result);
    /// Called on the worker: runs m_makeDurable on the UI thread and waits for it.
    bool makeDurableOnUiThread(std::string& error);
    void answerPendingSave(bool saved, const std::string& error);

    struct PendingSave;

    std::filesystem::path m_logFile;
    CheckObserverBridge* m_bridge;
    QLabel* m_status;
    QProgressBar* m_progress;
    QPushButton* m_checkButton;
    QPushButton* m_cancelButton;
    std::unique_ptr<mailbox::MailboxCheck> m_check;
    mailbox::CheckResult m_result;
    bool m_changedDatabase = false;
    MakeDurable m_makeDurable;
    std::mutex m_pendingMutex;
    std::shared_ptr<PendingSave> m_pendingSave; ///< the worker waits for this save
};

} // namespace corvane::ui
