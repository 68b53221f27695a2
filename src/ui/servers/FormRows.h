#pragma once
// Labelled rows of the server windows' forms.

#include <QString>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QWidget;

namespace corvane::ui {

/// Adds `field` under `label` (with its mnemonic) to `layout`: the label is the field's buddy, the label's
/// text without "&" its accessible name, `name` its objectName. Returns `field`.
template <typename Field>
Field* AddFormRow(QFormLayout* layout, const QString& label, Field* field, const char* name);

/// The untyped form of AddFormRow.
void AddLabelledRow(QFormLayout* layout, const QString& label, QWidget* field, const char* name);

/// The sender and server rows both server forms start with (objectNames "from", "name", "smtpServer").
struct SenderRows {
    QLineEdit* from;
    QLineEdit* name;
    QLineEdit* smtpServer;
};
[[nodiscard]] SenderRows AddSenderRows(QFormLayout* layout, QWidget* parent);

/// The "accept an untrusted certificate" check box of an SMTP server form (objectName
/// "allowUntrustedCert"), set to `checked`.
[[nodiscard]] QCheckBox* UntrustedCertCheckBox(QWidget* parent, bool checked);

template <typename Field>
Field* AddFormRow(QFormLayout* layout, const QString& label, Field* field, const char* name) {
    AddLabelledRow(layout, label, field, name);
    return field;
}

} // namespace corvane::ui
