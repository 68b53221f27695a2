#pragma once
// Controls the preferences' pages share: a titled group of radio buttons, a labelled field, and a number
// field whose arrows keep to a range while typing takes any number.

#include <QSpinBox>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace corvane::ui {

/// A group box titled `title` holding one radio button per `{objectName, text}`, in a row or (vertical)
/// one under the other. Each button's accessible name is "title: text" (several groups have a "Yes").
/// The buttons are appended to `buttons` in order.
[[nodiscard]] QGroupBox* RadioGroup(QWidget* parent, const QString& title, const char* name,
                                    std::initializer_list<std::pair<const char*, QString>> choices,
                                    std::vector<QRadioButton*>& buttons,
                                    Qt::Orientation orientation = Qt::Horizontal);

/// Checks button `index` of `buttons` (none for an index outside them).
void CheckRadio(const std::vector<QRadioButton*>& buttons, int index);
/// The index of the checked button of `buttons`, or -1.
[[nodiscard]] int CheckedRadio(const std::vector<QRadioButton*>& buttons);

/// A label with mnemonic for `field`: its buddy, and the source of the field's accessible name.
[[nodiscard]] QLabel* BuddyLabel(const QString& text, QWidget* field, QWidget* parent);

/// A number field with an up-down: the arrows (buttons, keys, wheel) move within [stepMinimum,
/// stepMaximum] (from a number outside it, to its nearer end), while any whole number can be typed and is
/// taken as typed (as the up-down controls of the preferences have always done). Read it with cleanText().
class StepRangeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    StepRangeSpinBox(int stepMinimum, int stepMaximum, QWidget* parent = nullptr);

    void stepBy(int steps) override;

protected:
    [[nodiscard]] StepEnabled stepEnabled() const override;

private:
    int m_stepMinimum;
    int m_stepMaximum;
};

} // namespace corvane::ui
