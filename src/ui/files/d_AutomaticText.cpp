/*
 * Edits one automatic text and the condition for it. The constructor fills the controls from a
 * merge::AutomaticTextForm, and form() reads them back into a new form, leaving storage to the
 * caller. The comparison combo is refilled from the database whenever the field changes, keeping
 * the typed text, and enableCondition ties the condition controls to the "Set Condition" check
 * box.
 */
#include "files/d_AutomaticText.h"

#include "common/UiText.h"
#include "db/Record.h"
#include "db/TDbData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::ui {

using mail::AutomaticText;

d_AutomaticText::d_AutomaticText(const merge::AutomaticTextForm& form,
                                 const std::vector<std::string>& captions, db::TDbData& db, QWidget* parent)
    : QDialog(parent), m_db(db) {
    setObjectName("d_AutomaticText");
    setWindowTitle("Data Filtering");

    m_text = new QPlainTextEdit(ToQ(form.text), this);
    m_text->setObjectName("text");
    m_text->setAccessibleName("Text");
    // Tab moves the focus on instead of typing a tab into the text.
    m_text->setTabChangesFocus(true);
    m_conditional = new QCheckBox("Set &Condition", this);
    m_conditional->setObjectName("setCondition");
    m_conditional->setChecked(form.conditional);

    m_field = new QComboBox(this);
    m_field->setObjectName("field");
    m_field->setAccessibleName("Field:");
    for (const std::string& caption : captions)
        m_field->addItem(ToQ(caption));
    // The combo index equals the caption index, so fieldIndex is a 0-based index into `captions`.
    m_field->setCurrentIndex(form.fieldIndex);
    auto* fieldLabel = new QLabel("&Field:", this);
    fieldLabel->setBuddy(m_field);

    m_compare = new QComboBox(this);
    m_compare->setObjectName("compareText");
    m_compare->setAccessibleName("Compare with:");
    m_compare->setEditable(true);
    // Typed text becomes the current text but is never added to the list of values.
    m_compare->setInsertPolicy(QComboBox::NoInsert);
    auto* compareLabel = new QLabel("Co&mpare with:", this);
    compareLabel->setBuddy(m_compare);
    // currentIndexChanged is connected only later, so the field set above fills nothing; this call
    // fills the list before the stored text is set over it.
    fillComparisonValues();
    m_compare->setCurrentText(ToQ(form.compareText));

    m_match = new QRadioButton("m&atch above text", this);
    m_match->setObjectName("match");
    m_include = new QRadioButton("&include above text", this);
    m_include->setObjectName("include");
    m_dontInclude = new QRadioButton("&don't include above text", this);
    m_dontInclude->setObjectName("dontInclude");
    (form.condition == AutomaticText::Include       ? m_include
     : form.condition == AutomaticText::DontInclude ? m_dontInclude
                                                    : m_match)
        ->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");

    auto* condition = new QFormLayout;
    condition->addRow(fieldLabel, m_field);
    condition->addRow(compareLabel, m_compare);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_conditional);
    layout->addLayout(condition);
    layout->addWidget(m_match);
    layout->addWidget(m_include);
    layout->addWidget(m_dontInclude);
    layout->addWidget(buttons);

    connect(m_conditional, &QCheckBox::toggled, this, &d_AutomaticText::enableCondition);
    connect(m_field, &QComboBox::currentIndexChanged, this, &d_AutomaticText::fillComparisonValues);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the initial enabled state, since toggled fires only on later changes.
    enableCondition();
}

merge::AutomaticTextForm d_AutomaticText::form() const {
    merge::AutomaticTextForm form;
    form.text = FromQ(m_text->toPlainText());
    form.conditional = m_conditional->isChecked();
    form.fieldIndex = m_field->currentIndex();
    form.compareText = FromQ(m_compare->currentText());
    // Match whenever neither of the other two buttons is checked.
    form.condition = m_include->isChecked()       ? AutomaticText::Include
                     : m_dontInclude->isChecked() ? AutomaticText::DontInclude
                                                  : AutomaticText::Match;
    return form;
}

/// The comparison list offers the values the chosen field holds in the database; the typed text stays.
void d_AutomaticText::fillComparisonValues() {
    const QString typed = m_compare->currentText();
    m_compare->clear();
    // ComparisonField maps the list index to a field; 0 means the list offers no values, only the
    // typed text.
    if (const int field = merge::ComparisonField(m_field->currentIndex())) {
        try {
            // FieldColumn turns the field number into the column whose distinct values are listed.
            for (const std::string& value : m_db.DistinctValues(db::FieldColumn(field)))
                m_compare->addItem(ToQ(value));
        } catch (const std::exception&) {
            // A database that cannot be read offers no values; the text can still be typed.
        }
    }
    // clear() also empties the edit text, so the text read before is put back: "Berlin" typed
    // before choosing another field stays.
    m_compare->setCurrentText(typed);
}

void d_AutomaticText::enableCondition() {
    const bool on = m_conditional->isChecked();
    // The text and the check box itself stay enabled; only the condition controls follow it.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_field, m_compare, m_match, m_include, m_dontInclude})
        control->setEnabled(on);
}

} // namespace corvane::ui
