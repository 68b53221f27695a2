#pragma once
// The dialog "Auto Frame": the characters of the frame drawn around the selected lines.

#include <QDialog>

class QLineEdit;

namespace corvane::ui {

/// One text box with OK and Cancel.
class d_AutoFrame : public QDialog {
    Q_OBJECT
public:
    explicit d_AutoFrame(const QString& frame, QWidget* parent = nullptr);

    /// The characters typed (kept for the next use whether the dialog ended with OK or Cancel).
    [[nodiscard]] QString frame() const;

private:
    QLineEdit* m_frame;
};

} // namespace corvane::ui
