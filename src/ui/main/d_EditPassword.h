#pragma once
// "Edit Password": the new password of the start-up lock, typed twice.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

/// Two password fields that start empty (the stored password is a hash and is never shown) and "Hide
/// Password", checked at opening, which switches both fields between dots and clear text. OK closes only
/// when both fields hold the same text; otherwise text 423 is shown and the box stays open.
class d_EditPassword : public QDialog {
    Q_OBJECT
public:
    explicit d_EditPassword(QWidget* parent = nullptr);

    /// The new password (valid after OK; empty removes the password).
    [[nodiscard]] QString password() const;

    /// Compares the fields; closes only when they match.
    void accept() override;

private:
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeated = nullptr;
    QCheckBox* m_hide = nullptr;
};
