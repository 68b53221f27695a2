#pragma once
// The import, export and printing windows in the tour: sample rows and one picture per window.

#include "DatabaseFormsTour.h"

namespace corvane::tour {

/// Shoots the import dialogs (delimiter, worksheet, column choice, preview, field to compare) and the
/// printing dialogs (printer setup, column choice).
void TourImportAndPrintForms(QWidget* parent, const ShootModal& shoot);

} // namespace corvane::tour
