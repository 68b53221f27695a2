#pragma once
// The dialog "Count Characters": the text body's length in characters and in bytes of the mail's
// character set.

#include "mail/TextTools.h"

#include <QDialog>

namespace corvane::ui {

/// Two read-only numbers and OK.
class d_countChar : public QDialog {
    Q_OBJECT
public:
    explicit d_countChar(const mail::CharacterCount& count, QWidget* parent = nullptr);
};

} // namespace corvane::ui
