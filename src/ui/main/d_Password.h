#pragma once
// The password box: asks for the password of the start-up lock, at start-up and before the lock is
// changed in the preferences ("Type Current Password").

#include <QDialog>

class QLineEdit;

namespace corvane::settings {
class PasswordLock;
}

/// One password field with OK and Cancel. OK closes the box only when the field holds the stored password
/// (letter case counts); otherwise text 424 is shown and the box stays open. The lock is borrowed.
class d_Password : public QDialog {
    Q_OBJECT
public:
    /// Which of the two forms: the start-up box, or the preferences' box with its group title.
    enum class Purpose { Startup, CurrentPassword };

    d_Password(const corvane::settings::PasswordLock& lock, Purpose purpose, QWidget* parent = nullptr);

    /// At start-up, before any window: true when the program may go on (no lock, or the right password
    /// given); false on Cancel, and for a damaged lock file after a warning that names the file and how to
    /// turn the lock off.
    [[nodiscard]] static bool unlockAtStartup(const corvane::settings::PasswordLock& lock);

    /// Checks the password; closes only when it is right.
    void accept() override;

private:
    const corvane::settings::PasswordLock& m_lock;
    QLineEdit* m_password = nullptr;
};
