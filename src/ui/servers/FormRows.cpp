/*
 * Helpers for the server forms' rows: AddLabelledRow makes the label the field's buddy, so its "&"
 * mnemonic focuses the field, and sets the field's objectName and accessible name; AddSenderRows
 * builds the three sender rows with it, and UntrustedCertCheckBox builds the certificate box.
 */
#include "servers/FormRows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace corvane::ui {

void AddLabelledRow(QFormLayout* layout, const QString& label, QWidget* field, const char* name) {
    // The label takes the field's parent, so the field must already have one.
    auto* buddy = new QLabel(label, field->parentWidget());
    buddy->setBuddy(field);
    field->setObjectName(name);
    // "&SMTP Server" gives the accessible name "SMTP Server".
    field->setAccessibleName(QString(label).remove('&'));
    layout->addRow(buddy, field);
}

SenderRows AddSenderRows(QFormLayout* layout, QWidget* parent) {
    return {AddFormRow(layout, "Sender's &Mail Address", new QLineEdit(parent), "from"),
            AddFormRow(layout, "Sender's &Name", new QLineEdit(parent), "name"),
            AddFormRow(layout, "&SMTP Server", new QLineEdit(parent), "smtpServer")};
}

QCheckBox* UntrustedCertCheckBox(QWidget* parent, bool checked) {
    auto* box = new QCheckBox("Accept an un&trusted certificate", parent);
    box->setObjectName("allowUntrustedCert");
    box->setChecked(checked);
    return box;
}

} // namespace corvane::ui
