#pragma once
// A password field that never shows a stored password: it stays empty with a placeholder until the user
// types a new one.

#include <QLineEdit>

#include <string>

namespace corvane::ui {

/// A line edit in password mode over a stored secret. While untouched, secret() is the stored one; once the
/// user edits the field, it is what the field holds (so emptying the field clears the password).
class SecretField : public QLineEdit {
    Q_OBJECT
public:
    explicit SecretField(QWidget* parent = nullptr);

    /// Holds `secret` without showing it; the field is emptied and marked untouched.
    void setSecret(const std::string& secret);
    /// The stored secret, or what the user typed since setSecret.
    [[nodiscard]] std::string secret() const;

private:
    std::string m_stored;
    bool m_edited = false;
};

} // namespace corvane::ui
