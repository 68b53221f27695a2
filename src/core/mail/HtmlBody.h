#pragma once
// "Delete HTML Template": the mail gives up its HTML body.

#include "app/Folders.h"
#include "mail/MailDocument.h"

#include <filesystem>

namespace corvane::mail {

/// Removes the HTML body of `mail`: its template name and file list are emptied, both preview folders of
/// `folders` are cleared, and the page file the main window showed (`htmlPagePath`, when it names a file)
/// is deleted and the path emptied. The window then shows a blank page, disables the HTML template
/// commands and sets Modified. Files that cannot be deleted are left; nothing is thrown.
void DeleteHtmlBody(MailDocument& mail, const app::Folders& folders, std::filesystem::path& htmlPagePath);

} // namespace corvane::mail
