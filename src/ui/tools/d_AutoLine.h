#pragma once
// The dialog "Auto Line": a text and a length, counted in characters or in repetitions of the text.

#include "mail/TextTools.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace corvane::ui {

/// What the dialog remembers between its uses while the program runs.
struct AutoLineMemory {
    QString text = QStringLiteral("-");
    QString length = QStringLiteral("70");
    mail::AutoLineMode mode = mail::AutoLineMode::Characters;
};

/// Text and length with the two modes, OK and Cancel. OK refuses a line that would be too long (the
/// dialog stays); otherwise line() is the line to insert.
class d_AutoLine : public QDialog {
    Q_OBJECT
public:
    explicit d_AutoLine(const AutoLineMemory& memory, QWidget* parent = nullptr);

    /// What to remember of this use.
    [[nodiscard]] AutoLineMemory memory() const;
    /// The line made on OK.
    [[nodiscard]] const QString& line() const { return m_line; }

public slots:
    void accept() override;

private:
    QLineEdit* m_text;
    QLineEdit* m_length;
    QRadioButton* m_characters;
    QRadioButton* m_repetitions;
    QString m_line;
};

} // namespace corvane::ui
