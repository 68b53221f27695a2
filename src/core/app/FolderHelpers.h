#pragma once
// Small operations on the program's working folders: the two preview folders in the private temporary
// folder, the user's template folder and plain copies, listings and deletions of folder contents.

#include "app/Folders.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::app {

/// Creates "CorvaneMainPreview" and "CorvaneWizardPreview" in the temporary folder and "Template" in the
/// data folder when they are missing. A failure prints "CreateDirectory failed (<errno>)" to standard
/// output and the next folder is tried; nothing is thrown.
void EnsureWorkFolders(const Folders& folders);

/// The two preview folders of `folders`.
[[nodiscard]] std::filesystem::path MainPreviewFolder(const Folders& folders);
[[nodiscard]] std::filesystem::path WizardPreviewFolder(const Folders& folders);

/// Delete every entry of the preview folder that is not a folder (links are removed, never followed).
/// Sub-folders stay. Errors are ignored.
void ClearMainPreviewFolder(const Folders& folders);
void ClearWizardPreviewFolder(const Folders& folders);

/// Copies every file of the main preview folder into the wizard preview folder, overwriting.
bool CopyMainPreviewToWizard(const Folders& folders);

/// Copies every plain file of `source` into `target`, overwriting files of the same name. Sub-folders are
/// not copied, nor links to files outside `source`. Returns false when the source cannot be read or a file
/// could not be copied or was such a link (the other files are still copied).
bool CopyFolderFiles(const std::filesystem::path& source, const std::filesystem::path& target);

/// Names (not paths) of the plain files in `folder`, in the order the file system returns them; empty when
/// the folder cannot be read.
[[nodiscard]] std::vector<std::string> ListFolderFiles(const std::filesystem::path& folder);

/// Removes `folder` with everything in it, permanently; a trailing separator is dropped first, and a link
/// is removed as a link. The caller asks the user first. Returns false when the folder is missing, could not
/// be removed completely, or is the root or an empty path (refused).
bool DeleteFolderTree(const std::filesystem::path& folder);

/// Deletes every "*.klb" file (extension compared without regard to letter case) directly in the data
/// folder. Errors are ignored.
void DeleteDataFolderDatabases(const Folders& folders);

/// True for the names that folder listings of templates skip: "buffile.html", "Thumbs.db", "tegbuf.html"
/// and "log.txt" (exact spelling).
[[nodiscard]] bool IsReservedFileName(std::string_view name);

} // namespace corvane::app
