#pragma once
// The progress window of reading, importing and exporting recipient files: "Load data" with " Reading
// data", a busy bar and Cancel, the work on a worker thread.

#include "database/WorkerProgressDialog.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace corvane::ui {

/// Runs `work` on a worker as soon as it is shown; `work` gets the stop flag that Cancel sets and returns
/// nothing when the stop ended it with nothing done, else an error text (empty when it succeeded). What
/// the work did decides, not the button: a Cancel that came after the work was done still ends with OK.
/// The window closes with OK when the work succeeded, rejected otherwise; error() then says why (empty
/// after a stop).
class d_ImportProgress : public WorkerProgressDialog {
    Q_OBJECT
public:
    using Work = std::function<std::optional<std::string>(const std::atomic<bool>& stop)>;
    d_ImportProgress(Work work, QWidget* parent = nullptr);
    ~d_ImportProgress() override;

    [[nodiscard]] const std::string& error() const { return m_error; }

protected:
    void startWork() override;
    void workEnded() override;

private:
    Work m_work;
    std::optional<std::string> m_outcome;
    std::string m_error;
};

/// Shows the window modally until the work ends: true when it succeeded; a failure is shown to the user
/// with `caption`, a cancel is silent.
bool RunWithProgress(QWidget* parent, const QString& caption, d_ImportProgress::Work work);

} // namespace corvane::ui
