#pragma once
// The preferences in the tour: one picture per page of "User Preferences".

#include "DatabaseFormsTour.h"

#include <string>
#include <vector>

namespace corvane::tour {

/// Opens "User Preferences" over sample settings once per page, that page in front, and shoots it.
/// `captions` are the 20 database field captions of the recipient list; `settingsFile` is never written
/// (every opening is cancelled).
void TourPreferences(QWidget* parent, const std::vector<std::string>& captions,
                     const std::filesystem::path& settingsFile, const ShootModal& shoot);

} // namespace corvane::tour
