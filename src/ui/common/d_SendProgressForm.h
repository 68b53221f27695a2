#pragma once
// The progress window of a transmission: the mail in hand, what the send thread does, how far the run has
// come, and Cancel.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane::ui {

class SendObserverBridge;

/// Shows what `bridge` reports. Cancel (the button, Escape or the close box) calls `cancel` once and
/// hides the window at once; the owner destroys it when the run has ended.
class d_SendProgressForm : public QDialog {
    Q_OBJECT
public:
    d_SendProgressForm(SendObserverBridge& bridge, std::function<void()> cancel, QWidget* parent = nullptr);

    [[nodiscard]] QString counterText() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] int progressValue() const;
    [[nodiscard]] int progressMaximum() const;

public slots:
    void reject() override;

private:
    QLabel* m_counter = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    std::function<void()> m_cancelRun;
    bool m_cancelled = false;
};

} // namespace corvane::ui
