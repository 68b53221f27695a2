#pragma once
// "Printer setup": the page settings of the database editor's grid printout.

#include "db/GridPrintSettings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QSpinBox;

namespace corvane::ui {

/// Shows `settings` for editing; OK keeps the edited values (settings()), Cancel leaves them. "Printer
/// Setup" opens the desktop's page setup of `printer`, which must outlive the dialog.
class d_PrinterSetup : public QDialog {
    Q_OBJECT
public:
    d_PrinterSetup(const db::GridPrintSettings& settings, QPrinter& printer, QWidget* parent = nullptr);

    [[nodiscard]] db::GridPrintSettings settings() const;

private:
    void chooseFont();
    void updateFitMethods();

    QPrinter& m_printer;
    db::GridPrintSettings m_settings;
    QSpinBox* m_top;
    QSpinBox* m_bottom;
    QSpinBox* m_left;
    QSpinBox* m_right;
    QCheckBox* m_fitWidth;
    QRadioButton* m_scaleGrid;
    QRadioButton* m_changeWidth;
    QCheckBox* m_optimal;
    QCheckBox* m_stretch;
    QCheckBox* m_colored;
    QLineEdit* m_font;
};

} // namespace corvane::ui
