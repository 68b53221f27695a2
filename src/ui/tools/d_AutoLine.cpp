/*
 * Builds the Auto Line dialog from an AutoLineMemory and turns its fields back into one. The
 * constructor fills both edits and checks the remembered mode. memory() reads the fields exactly
 * as typed, so the caller can keep them after OK or Cancel. accept() makes the line through
 * mail::AutoLineText and closes only when a line results, leaving it in m_line for line().
 */
#include "tools/d_AutoLine.h"

#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "settings/PreferencesForm.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::ui {

d_AutoLine::d_AutoLine(const AutoLineMemory& memory, QWidget* parent) : QDialog(parent) {
    setObjectName("d_AutoLine");
    setWindowTitle(tr("Auto Line"));
    m_text = new QLineEdit(memory.text, this);
    m_text->setObjectName("lineText");
    m_text->setAccessibleName(tr("Input Line Text"));
    m_length = new QLineEdit(memory.length, this);
    m_length->setObjectName("lineLength");
    m_length->setAccessibleName(tr("Line Length"));
    auto* textLabel = new QLabel(tr("&Input Line Text"), this);
    textLabel->setBuddy(m_text);
    auto* lengthLabel = new QLabel(tr("Line &Length"), this);
    lengthLabel->setBuddy(m_length);

    m_characters = new QRadioButton(tr("Number of &characters in line."), this);
    m_characters->setObjectName("characterMode");
    m_repetitions = new QRadioButton(tr("Number of &times line text is repeated."), this);
    m_repetitions->setObjectName("repeatMode");
    // The group makes the two buttons exclusive. The next line checks one from the memory's mode:
    // Characters checks the characters button, and any other mode checks the repetitions button.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_characters);
    modes->addButton(m_repetitions);
    (memory.mode == mail::AutoLineMode::Characters ? m_characters : m_repetitions)->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textLabel);
    layout->addWidget(m_text);
    layout->addWidget(lengthLabel);
    layout->addWidget(m_length);
    layout->addWidget(m_characters);
    layout->addWidget(m_repetitions);
    layout->addWidget(OkCancelButtons(this));
    m_text->selectAll();
}

// The length goes back as raw text, not a number, so whatever was typed, even an unusable entry,
// reappears unchanged next time.
AutoLineMemory d_AutoLine::memory() const {
    return {m_text->text(), m_length->text(),
            m_characters->isChecked() ? mail::AutoLineMode::Characters : mail::AutoLineMode::Repetitions};
}

void d_AutoLine::accept() {
    // The typed length is converted with settings::DecimalOfText before AutoLineText sees it. The
    // mode radio decides whether that number counts characters or repetitions of the text.
    const AutoLineMemory typed = memory();
    const auto line =
        mail::AutoLineText(FromQ(typed.text), settings::DecimalOfText(FromQ(typed.length)), typed.mode);
    // An empty result keeps the dialog open. The message names MaxAutoLineCharacters, and the
    // length is selected so it can be retyped at once.
    if (!line) {
        MessageBox::inform(this, windowTitle(),
                           tr("The line would be longer than %1 characters. Please enter a smaller length.")
                               .arg(mail::MaxAutoLineCharacters));
        m_length->setFocus();
        m_length->selectAll();
        return;
    }
    m_line = ToQ(*line);
    QDialog::accept();
}

} // namespace corvane::ui
