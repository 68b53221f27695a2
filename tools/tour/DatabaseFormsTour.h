#pragma once
// The database editor's dialogs in the tour: a small Japanese recipient list and one picture per dialog.

#include <QString>

#include <filesystem>
#include <functional>

class QWidget;

namespace corvane::tour {

/// Runs `open`, which opens a modal dialog, and takes its picture under `name` before it is cancelled.
using ShootModal = std::function<void(const QString& name, const std::function<void()>& open)>;

/// Opens each dialog of the database editor over a database made in `stateFolder` and shoots it.
void TourDatabaseForms(QWidget* parent, const std::filesystem::path& stateFolder, const ShootModal& shoot);

} // namespace corvane::tour
