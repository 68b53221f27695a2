#pragma once
// The windows of HTML mail editing in the tour.

#include "DatabaseFormsTour.h"

namespace corvane::tour {

/// Shoots the picture fitting window on a sample picture.
void TourHtmlEditing(QWidget* parent, const std::filesystem::path& folder, const ShootModal& shoot);

} // namespace corvane::tour
