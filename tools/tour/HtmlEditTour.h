#pragma once
// The windows of HTML mail editing in the tour.

#include "DatabaseFormsTour.h"
#include "app/Folders.h"

namespace corvane::tour {

/// Shoots the template library, the form editor on the shipped newsletter and the picture fitting window
/// on a sample picture.
void TourHtmlEditing(QWidget* parent, const app::Folders& folders, const ShootModal& shoot);

} // namespace corvane::tour
