#pragma once
// The progress window of an "Auto Group" assignment: the run on a worker thread, its progress and Cancel.

#include "database/WorkerProgressDialog.h"

#include <cstddef>
#include <optional>
#include <string>

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// Runs the assignment of field `field` (1 to 20) on a worker as soon as it is shown. "Cancel" asks the
/// worker to stop after the record in hand; a stopped run takes back what it added. The window closes with
/// OK when the run ended, rejected when it was stopped or failed. The database stays locked for the run,
/// so the caller touches `data` only after the window closed. `data` must outlive the window.
class d_AutoGroupProgress : public WorkerProgressDialog {
    Q_OBJECT
public:
    d_AutoGroupProgress(db::TDbData& data, int field, QWidget* parent = nullptr);
    ~d_AutoGroupProgress() override;

    /// The memberships added by a run that ended (nothing when stopped or failed).
    [[nodiscard]] std::optional<std::size_t> added() const { return m_added; }
    /// The failure of a run that failed, empty otherwise.
    [[nodiscard]] const std::string& failure() const { return m_failure; }

signals:
    /// Emitted on the worker; reaches the window queued.
    void progressed(qulonglong done, qulonglong total);

protected:
    void startWork() override;
    void workEnded() override;

private:
    void showProgress(qulonglong done, qulonglong total);

    db::TDbData& m_data;
    int m_field;
    std::optional<std::size_t> m_outcome; ///< set by the worker
    std::optional<std::size_t> m_added;
    std::string m_failure;
};

} // namespace corvane::ui
