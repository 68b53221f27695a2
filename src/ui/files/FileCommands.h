#pragma once
// The dialogs the main window opens for templates, automatic texts and per-record attachments. Each runs
// its window and the rules around it and reports what the user chose; the main window does the rest.

#include "mail/AutomaticText.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace corvane::db {
class TDbData;
}
namespace corvane::settings {
struct Settings;
}

namespace corvane::ui {

/// "Select Template...": the template list of `folder` (the user's template folder) with Delete; the chosen
/// template's name, or nullopt when the user cancelled or chose none.
[[nodiscard]] std::optional<std::string> ChooseTemplate(QWidget* parent, const std::filesystem::path& folder);

/// "Save As Template...": asks for a name (and whether to overwrite an existing template of `folder`, the
/// user's template folder); a name that cannot be a file there is refused and asked for again. The file
/// to write, or nullopt when the user cancelled.
[[nodiscard]] std::optional<std::filesystem::path> AskTemplatePath(QWidget* parent,
                                                                   const std::filesystem::path& folder);

/// "Text 1" to "Text 3": edits automatic text `index` (0 to 2) of `texts`; `captions` are the 24 field
/// captions and `db` gives the values of a field for the comparison list. True when the user confirmed.
bool EditAutomaticText(QWidget* parent, mail::AutomaticTexts& texts, int index,
                       const std::vector<std::string>& captions, db::TDbData& db);

/// "Allocation": the per-record attachment settings in `settings` (the captions of the 20 database fields
/// in `captions`). True when the user confirmed; `settings` holds the result. A folder chosen with the
/// folder button is stored in `settings` at once, even when the user then cancels.
bool EditAttachmentAllocation(QWidget* parent, settings::Settings& settings,
                              const std::vector<std::string>& captions);

} // namespace corvane::ui
