/*
 * Asks for the password of a borrowed PasswordLock in one of two layouts chosen by Purpose. OK
 * checks the field with the lock's verify and closes the dialog only on a match. Otherwise a
 * warning is shown and the text is selected for retyping. The static unlockAtStartup maps the
 * lock's state to a go-ahead: Off passes, On runs this dialog modally, and Damaged shows a warning
 * naming the problem and refuses.
 */
#include "main/d_Password.h"

#include "app/TextId.h"
#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "settings/PasswordLock.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kFieldWidth = 240;

} // namespace

// The lock is held by reference, so it must outlive the dialog. unlockAtStartup meets this by
// building the dialog on its own stack.
d_Password::d_Password(const corvane::settings::PasswordLock& lock, Purpose purpose, QWidget* parent)
    : QDialog(parent), m_lock(lock) {
    setObjectName("d_Password");
    setWindowTitle(tr("Password"));

    m_password = new QLineEdit(this);
    m_password->setObjectName("passwordEdit");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(kFieldWidth);
    auto* label = new QLabel(tr("&Password:"), this);
    label->setBuddy(m_password);
    m_password->setAccessibleName(tr("Password"));
    auto* fields = new QFormLayout;
    fields->addRow(label, m_password);

    QDialogButtonBox* buttons = corvane::ui::OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    // In the CurrentPassword form the field sits in a titled group box. The Startup form places
    // the bare form layout directly in the dialog.
    if (purpose == Purpose::CurrentPassword) {
        auto* group = new QGroupBox(tr("Type Current Password"), this);
        group->setObjectName("currentPasswordGroup");
        group->setLayout(fields);
        layout->addWidget(group);
    } else {
        layout->addLayout(fields);
    }
    layout->addWidget(buttons);
    // SetFixedSize makes the dialog take its content's size hint and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool d_Password::unlockAtStartup(const corvane::settings::PasswordLock& lock) {
    // An Off lock skips the dialog entirely, so a program without a password never shows it.
    switch (lock.state()) {
    case corvane::settings::LockState::Off:
        return true;
    case corvane::settings::LockState::On:
        // A temporary dialog runs modally. Accepted, which is reached only through a correct
        // password, gives true; Cancel or closing the dialog gives false.
        return d_Password(lock, Purpose::Startup).exec() == QDialog::Accepted;
    // Damaged leaves the switch and reaches the warning, as does any state that does not return
    // above. Both refuse the start.
    case corvane::settings::LockState::Damaged:
        break;
    }
    // No parent is given because this runs before any window exists. The message joins the lock's
    // own problem text with instructions, separated by a blank line.
    corvane::ui::MessageBox::warn(
        nullptr, corvane::ui::UiText(corvane::app::text::ProgramName),
        corvane::ui::ToQ(lock.problem()) + "\n\n" +
            tr("Corvane does not start while its password lock cannot be checked. To turn the lock off, "
               "delete this file and start Corvane again; then set a new password in the preferences."));
    return false;
}

void d_Password::accept() {
    // The typed text is converted and compared by the lock; the dialog never sees the stored
    // password.
    if (m_lock.verify(corvane::ui::FromQ(m_password->text()))) {
        QDialog::accept();
        return;
    }
    corvane::ui::MessageBox::warn(this, windowTitle(),
                                  corvane::ui::UiText(corvane::app::text::PasswordIncorrect));
    // Selecting the wrong entry lets the next keystrokes replace it instead of adding to it.
    m_password->selectAll();
    m_password->setFocus();
}
