#pragma once
// "About Corvane": the program's picture, its name and version, and OK.

#include <QDialog>

namespace corvane::ui {

/// The about box of the main window's Help menu.
class d_ActiveBox : public QDialog {
    Q_OBJECT
public:
    explicit d_ActiveBox(QWidget* parent = nullptr);
};

} // namespace corvane::ui
