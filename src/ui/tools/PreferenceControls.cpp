/*
 * Builds controls the preference pages share: radio groups set and read by index, labels that give
 * their field an accessible name, and a spin box whose arrows clamp to a range while typed text is
 * kept as typed.
 */
#include "tools/PreferenceControls.h"

#include "common/UiText.h"
#include "settings/PreferencesForm.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <climits>

namespace corvane::ui {

QGroupBox* RadioGroup(QWidget* parent, const QString& title, const char* name,
                      std::initializer_list<std::pair<const char*, QString>> choices,
                      std::vector<QRadioButton*>& buttons, Qt::Orientation orientation) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    // Both branches are cast to QBoxLayout so the conditional has one type; the chosen layout
    // installs itself on the box.
    QBoxLayout* row =
        orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    // Mnemonic ampersands are dropped, so a title "&Sound" with a button "&Yes" gives the
    // accessible name "Sound: Yes".
    const QString plainTitle = QString(title).remove('&').trimmed();
    for (const auto& [objectName, text] : choices) {
        auto* button = new QRadioButton(text, box);
        button->setObjectName(objectName);
        button->setAccessibleName(plainTitle + ": " + QString(text).remove('&').trimmed());
        row->addWidget(button);
        buttons.push_back(button);
    }
    // The stretch keeps the buttons packed at the start of the row or column.
    row->addStretch();
    return box;
}

void CheckRadio(const std::vector<QRadioButton*>& buttons, int index) {
    // An out-of-range index, such as -1 from CheckedRadio, leaves the current check as it is.
    if (index >= 0 && index < static_cast<int>(buttons.size()))
        buttons[static_cast<size_t>(index)]->setChecked(true);
}

int CheckedRadio(const std::vector<QRadioButton*>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

QLabel* BuddyLabel(const QString& text, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove('&').trimmed());
    return label;
}

StepRangeSpinBox::StepRangeSpinBox(int stepMinimum, int stepMaximum, QWidget* parent)
    : QSpinBox(parent), m_stepMinimum(stepMinimum), m_stepMaximum(stepMaximum) {
    setRange(INT_MIN + 1, INT_MAX); // what is typed is taken as typed
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setToolTip(tr("The arrows go from %1 to %2.").arg(stepMinimum).arg(stepMaximum));
}

// The value is read from the text rather than from value(), and the sum is taken as long long so
// it cannot overflow. With arrows limited to 1..99, typing 150 and pressing up gives 151, which is
// clamped to 99; typing -5 and pressing down gives 1.
void StepRangeSpinBox::stepBy(int steps) {
    const long long value = settings::DecimalOfText(FromQ(cleanText()));
    setValue(static_cast<int>(std::clamp<long long>(value + steps, m_stepMinimum, m_stepMaximum)));
    selectAll();
}

QAbstractSpinBox::StepEnabled StepRangeSpinBox::stepEnabled() const {
    // With arrows limited to 1..99, a value of 99 enables only down, 1 enables only up, and 150
    // enables both.
    const int value = settings::DecimalOfText(FromQ(cleanText()));
    StepEnabled enabled = StepNone;
    // From a number typed outside the range either arrow brings it back to the nearer end.
    if (value != m_stepMaximum)
        enabled |= StepUpEnabled;
    if (value != m_stepMinimum)
        enabled |= StepDownEnabled;
    return enabled;
}

} // namespace corvane::ui
