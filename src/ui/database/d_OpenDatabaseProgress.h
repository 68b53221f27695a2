#pragma once
// The progress window of opening a database file: the copy and the check of the file run on a worker, so
// the window stays responsive however large the file is, and Cancel stops them.

#include "database/WorkerProgressDialog.h"
#include "db/DbFile.h"

#include <exception>
#include <filesystem>
#include <optional>

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// Prepares `path` for opening in `data` (db::TDbData::PrepareDatabaseFile) on a worker as soon as it is
/// shown. "Cancel" stops the worker; the window closes with OK when the file is prepared, rejected when it
/// was stopped or refused. The open database stays usable meanwhile. `data` must outlive the window.
class d_OpenDatabaseProgress : public WorkerProgressDialog {
    Q_OBJECT
public:
    d_OpenDatabaseProgress(db::TDbData& data, std::filesystem::path path, QWidget* parent = nullptr);
    ~d_OpenDatabaseProgress() override;

    /// The prepared copy after OK; the caller opens it (it is removed with the window otherwise).
    [[nodiscard]] const std::optional<db::PreparedFile>& prepared() const { return m_prepared; }
    /// Why the preparation failed or stopped (empty after OK).
    [[nodiscard]] std::exception_ptr failure() const { return m_failure; }

signals:
    /// Emitted on the worker; reaches the window queued.
    void stepped(int stage, int percent);

protected:
    void startWork() override;
    void workEnded() override;

private:
    void showStep(int stage, int percent);

    db::TDbData& m_data;
    std::filesystem::path m_path;
    int m_lastPercent = -2; ///< used on the worker only
    std::optional<db::PreparedFile> m_prepared;
    std::exception_ptr m_failure;
};

/// Prepares `path` for opening in `data` with the progress window (owned by `parent`) and returns the
/// prepared copy; raises what the preparation raised, DbErrorKind::Stopped after Cancel. The session's
/// database preparer in the window program (see session::MailSession::setDatabasePreparer).
db::PreparedFile PrepareDatabaseFileWithProgress(QWidget* parent, db::TDbData& data,
                                                 const std::filesystem::path& path);

} // namespace corvane::ui
