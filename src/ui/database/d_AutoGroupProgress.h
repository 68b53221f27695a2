#pragma once
// The progress window of an "Auto Group" assignment: the run on a worker thread, its progress and Cancel.

#include <QDialog>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// Runs the assignment of field `field` (1 to 20) on a worker as soon as it is shown; the progress arrives
/// queued, so the window stays responsive. "Cancel" (or Escape, or the close box) asks the worker to stop
/// after the record in hand; a stopped run takes back what it added. The window closes with OK when the
/// run ended, rejected when it was stopped or failed. The database stays locked for the run, so the
/// caller touches `data` only after the window closed. `data` must outlive the window.
class d_AutoGroupProgress : public QDialog {
    Q_OBJECT
public:
    d_AutoGroupProgress(db::TDbData& data, int field, QWidget* parent = nullptr);
    ~d_AutoGroupProgress() override;

    /// The memberships added by a run that ended (nothing when stopped or failed).
    [[nodiscard]] std::optional<std::size_t> added() const { return m_added; }
    /// The failure of a run that failed, empty otherwise.
    [[nodiscard]] const std::string& failure() const { return m_failure; }

public slots:
    void reject() override;

signals:
    /// Emitted on the worker; reaches the window queued.
    void progressed(qulonglong done, qulonglong total);
    void finished(bool ended, qulonglong added, const QString& failure);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void start();
    void showProgress(qulonglong done, qulonglong total);
    void end(bool ended, qulonglong added, const QString& failure);

    db::TDbData& m_data;
    int m_field;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    bool m_running = false;
    std::optional<std::size_t> m_added;
    std::string m_failure;
};

} // namespace corvane::ui
