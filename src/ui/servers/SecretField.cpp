/*
 * SecretField keeps the stored secret apart from the text shown: setSecret stores it and shows
 * only a placeholder, and the first user edit sets m_edited, after which secret() returns what the
 * field holds.
 */
#include "servers/SecretField.h"

#include "common/UiText.h"

namespace corvane::ui {

namespace {
const char* const kStoredPlaceholder = "(stored password)";
} // namespace

SecretField::SecretField(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    // textEdited fires only on user edits, not on setText or clear, so setSecret's clear leaves
    // the field untouched.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        setPlaceholderText({});
    });
}

void SecretField::setSecret(const std::string& secret) {
    m_stored = secret;
    m_edited = false;
    clear();
    setPlaceholderText(secret.empty() ? QString() : QString(kStoredPlaceholder));
}

std::string SecretField::secret() const {
    return m_edited ? FromQ(text()) : m_stored;
}

} // namespace corvane::ui
