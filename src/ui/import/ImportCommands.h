#pragma once
// The main window's commands that move recipients between the database and files: "Import DataBase...",
// "Export DataBase..." and the reading and choosing part of "Delete data using file...".

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace corvane::session {
class MailSession;
}

namespace corvane::ui {

/// What an import through the windows did.
struct ImportOutcome {
    bool imported = false;   ///< records were added
    bool openEditor = false; ///< "Open database after importing" was ticked
};

/// Open dialog, delimiter or worksheet, "Select Data to Import", "DataBase Contents", then the rows go in
/// on a worker with a progress window that can cancel (nothing is added then). A text file is read twice:
/// its first rows for the preview, then row by row as they are added, so no file is held whole in memory.
ImportOutcome ImportDatabaseFromFile(QWidget* parent, session::MailSession& session);

/// The save dialog, then every record to a .csv or tab-separated .txt file, with a progress window.
void ExportDatabaseToFile(QWidget* parent, session::MailSession& session);

/// The caption and the values "Delete data using file..." deletes by.
struct DeleteByFileChoice {
    std::string caption;
    std::vector<std::string> values;
};

/// "Choose field to compare:", the open dialog, the file read (delimiter or worksheet), "Select field to
/// compare"; nothing when the user cancelled or the file holds no rows (said).
std::optional<DeleteByFileChoice> ChooseDeleteByFile(QWidget* parent, session::MailSession& session);

} // namespace corvane::ui
