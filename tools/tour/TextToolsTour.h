#pragma once
// The text tools of the Tools menu in the tour: one picture per dialog.

#include "DatabaseFormsTour.h"

namespace corvane::tour {

/// Shoots Auto Line, Auto Frame, Count Characters and Auto-Wrap.
void TourTextTools(QWidget* parent, const ShootModal& shoot);

} // namespace corvane::tour
