/*
 * Offers the given field captions in a drop-down list and returns the caption the user picked.
 * ChooseCompareField builds the dialog, runs it modally, and maps Cancel to nothing.
 */
#include "import/d_SelectField.h"

#include "common/DialogButtons.h"
#include "common/UiText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane::ui {

d_SelectField::d_SelectField(const std::vector<std::string>& captions, QWidget* parent) : QDialog(parent) {
    setObjectName("d_SelectField");
    setWindowTitle(tr("Select Field"));
    m_fields = new QComboBox(this);
    m_fields->setObjectName("fieldList");
    // Captions appear in the order given, and the combo box makes the first one current as soon as
    // it is added.
    for (const std::string& caption : captions)
        m_fields->addItem(ToQ(caption));
    auto* label = new QLabel(tr("&Choose field to compare:"), this);
    label->setBuddy(m_fields);
    m_fields->setAccessibleName(tr("Choose field to compare:"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_fields);
    layout->addWidget(OkCancelButtons(this));
}

std::string d_SelectField::chosen() const {
    // The caption text is returned, not its index. With an empty caption list this is an empty
    // string.
    return FromQ(m_fields->currentText());
}

std::optional<std::string> ChooseCompareField(QWidget* parent, const std::vector<std::string>& captions) {
    d_SelectField dialog(captions, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

} // namespace corvane::ui
