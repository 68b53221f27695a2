#pragma once
// The preferences in the tour: one picture per page of "User Preferences".

#include "DatabaseFormsTour.h"

namespace corvane::tour {

/// Opens "User Preferences" over sample settings and the default field captions once per page, that page
/// in front, and shoots it (the Mail page is the manual's picture). `settingsFile` is never written: every
/// opening is cancelled.
void TourPreferences(QWidget* parent, const std::filesystem::path& settingsFile, const ShootModal& shoot);

} // namespace corvane::tour
