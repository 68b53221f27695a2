/*
 * Shows a character count in a small dialog: two read-only numbers for characters and bytes, taken
 * from the mail::CharacterCount given to the constructor, and an OK button that closes it.
 */
#include "tools/d_countChar.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

// The number sits in a read-only field, so it can be selected but not edited; right alignment
// lines up the digits of both rows.
QLineEdit* Number(QWidget* parent, const char* name, long long value) {
    auto* field = new QLineEdit(QString::number(value), parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignRight);
    return field;
}

} // namespace

d_countChar::d_countChar(const mail::CharacterCount& count, QWidget* parent) : QDialog(parent) {
    setObjectName("d_countChar");
    setWindowTitle(tr("Count Characters"));
    auto* group = new QGroupBox(tr("Number of Characters (Including Carriage Returns):"), this);
    auto* form = new QFormLayout(group);
    QLineEdit* characters = Number(this, "characters", count.characters);
    characters->setAccessibleName(tr("Characters"));
    QLineEdit* bytes = Number(this, "bytes", count.bytes);
    bytes->setAccessibleName(tr("Bytes"));
    form->addRow(tr("&Characters"), characters);
    form->addRow(tr("&Bytes"), bytes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // The focus starts on OK, so pressing Enter closes the dialog at once.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}

} // namespace corvane::ui
