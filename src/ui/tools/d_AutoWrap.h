#pragma once
// The dialog "Auto-Wrap": line breaking of the text body at a number of bytes, on or off.

#include "mail/BodyText.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace corvane::ui {

/// "On" and the bytes per line with OK and Cancel. OK with "On" and a number below 2 says so (text 523)
/// and stays open with wrapping switched off.
class d_AutoWrap : public QDialog {
    Q_OBJECT
public:
    explicit d_AutoWrap(const mail::AutoWrap& wrap, QWidget* parent = nullptr);

    /// The state after the dialog: the answer of OK, or of a refused OK before a Cancel.
    [[nodiscard]] const mail::AutoWrap& wrap() const { return m_wrap; }

public slots:
    void accept() override;

private:
    QCheckBox* m_on;
    QLineEdit* m_bytes;
    mail::AutoWrap m_wrap;
};

} // namespace corvane::ui
