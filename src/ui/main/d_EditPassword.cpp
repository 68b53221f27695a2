/*
 * Asks for a new password twice, with one checkbox that switches both fields between hidden and
 * clear text. Pressing OK passes both texts to settings::CheckNewPassword. A zero result closes
 * the dialog. Any other result is shown through UiText, and the confirm field is selected so the
 * user can type it again. password() reads only the first field and is meant to be called after
 * the dialog was accepted.
 */
#include "main/d_EditPassword.h"

#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "settings/PasswordGroup.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kFieldWidth = 240;

// A password field with its label as buddy and accessible name.
QLineEdit* addPasswordRow(QWidget* parent, QFormLayout* form, const QString& label, const char* objectName) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(kFieldWidth);
    auto* caption = new QLabel(label, parent);
    // The buddy lets the label's mnemonic, for example Alt+N from "&New Password:", move the focus
    // to this field.
    caption->setBuddy(field);
    // The accessible name drops the mnemonic marker and the colon, so "&New Password:" is read as
    // "New Password".
    field->setAccessibleName(QString(label).remove('&').remove(':'));
    form->addRow(caption, field);
    return field;
}

} // namespace

d_EditPassword::d_EditPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("d_EditPassword");
    setWindowTitle(tr("Edit Password"));

    auto* form = new QFormLayout;
    m_password = addPasswordRow(this, form, tr("&New Password:"), "passwordEdit");
    m_repeated = addPasswordRow(this, form, tr("&Confirm Password:"), "confirmEdit");
    m_hide = new QCheckBox(tr("&Hide Password"), this);
    m_hide->setObjectName("hidePasswordCheck");
    // The box starts checked to match the Password echo mode that addPasswordRow gives both
    // fields. Starting unchecked would show a state the fields do not have until the first toggle.
    m_hide->setChecked(true);
    form->addRow(m_hide);
    // One handler sets both fields, so they always share the same echo mode.
    connect(m_hide, &QCheckBox::toggled, this, [this](bool hide) {
        const QLineEdit::EchoMode mode = hide ? QLineEdit::Password : QLineEdit::Normal;
        m_password->setEchoMode(mode);
        m_repeated->setEchoMode(mode);
    });

    QDialogButtonBox* buttons = corvane::ui::OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString d_EditPassword::password() const {
    return m_password->text();
}

void d_EditPassword::accept() {
    // The check returns 0 when the pair is acceptable. Any other value is a text id that is handed
    // to UiText below.
    const int problem = corvane::settings::CheckNewPassword(corvane::ui::FromQ(m_password->text()),
                                                            corvane::ui::FromQ(m_repeated->text()));
    // Only a zero result lets the base accept close the dialog. Every other path leaves it open.
    if (problem == 0) {
        QDialog::accept();
        return;
    }
    corvane::ui::MessageBox::inform(this, windowTitle(), corvane::ui::UiText(problem));
    // Only the confirm field is selected and focused. The first field keeps its text, so the user
    // retypes just the repetition.
    m_repeated->selectAll();
    m_repeated->setFocus();
}
