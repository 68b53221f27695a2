/*
 * Asks for a template name in a dialog with one field, which starts with the given text fully
 * selected so that typing replaces it. Save is the default button, so Enter accepts, and name()
 * reads the field after exec() returns. The label's buddy gives the field the Alt+T key.
 */
#include "files/d_SSTemplate.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvane::ui {

d_SSTemplate::d_SSTemplate(const QString& typed, QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(typed, this)) {
    setObjectName("d_SSTemplate");
    setWindowTitle("Save As Template");
    m_name->setObjectName("templateName");
    m_name->setAccessibleName("Template");
    m_name->selectAll();
    auto* label = new QLabel("&Template", this);
    label->setBuddy(m_name);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QDialogButtonBox::Save);
    save->setObjectName("saveButton");
    save->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancelButton");

    auto* layout = new QFormLayout(this);
    layout->addRow(label, m_name);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString d_SSTemplate::name() const {
    return m_name->text();
}

} // namespace corvane::ui
