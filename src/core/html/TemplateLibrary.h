#pragma once
// The HTML template library: the folder "HTML TEMPLATE" of the application folder. Each sub-folder, at any
// depth, is a node of the library tree; one that directly holds "index.html" is a template the user can
// choose. A template may keep one picture per editor step in its sub-folder "preview", which is never a
// node of the tree.

#include "app/Folders.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::html {

inline constexpr std::string_view kLibraryFolderName = "HTML TEMPLATE";
inline constexpr std::string_view kLibraryRootLabel = "HTML Template List";
/// Folder of the built-in rich-text template inside the library, and the name the user sees for it.
inline constexpr std::string_view kBuiltInFolderName = "Test";
inline constexpr std::string_view kBuiltInTemplateName = "HTML Text";
/// Template folders beyond this many are listed as plain folders.
inline constexpr std::size_t kMaxTemplateFolders = 1024;

/// One folder of the library tree. The tree owns its children by value.
struct TemplateNode {
    std::string label;            ///< the folder name; kLibraryRootLabel for the root
    std::filesystem::path folder; ///< full path of the folder, without a trailing separator
    std::filesystem::path
        templatePath; ///< for a choosable template: `folder` ending in a separator; else empty
    std::vector<TemplateNode> children; ///< sub-folders, sorted by name

    [[nodiscard]] bool isTemplate() const { return !templatePath.empty(); }
};

/// The library folder of an installation: "HTML TEMPLATE" in the application folder.
[[nodiscard]] std::filesystem::path LibraryFolder(const app::Folders& folders);

/// True when `folder` directly holds a file named exactly "index.html".
[[nodiscard]] bool IsTemplateFolder(const std::filesystem::path& folder);

/// Builds the library tree under a root labelled "HTML Template List" (the root itself is never a
/// template). Every sub-folder at any depth becomes a node except those named exactly "preview"; children
/// are sorted by name (letter case ignored first, then byte order). The first kMaxTemplateFolders template
/// folders met in that order carry their path, later ones are plain nodes. Folder links are followed, but a
/// link back to a folder that is already being scanned is not entered again. Folders that cannot be read
/// are shown without children; nothing is thrown.
[[nodiscard]] TemplateNode ScanTemplateLibrary(const std::filesystem::path& library);

/// The node of `root`'s tree whose template path equals `templatePath`; nullptr when none (or when
/// `templatePath` is empty). The pointer lives as long as the tree is not changed.
[[nodiscard]] const TemplateNode* FindNodeByPath(const TemplateNode& root,
                                                 const std::filesystem::path& templatePath);

/// Finds the folder named exactly `name` in the library: depth first, in the order the file system lists
/// each folder; at each level a folder is compared first and then searched. "preview" folders are not
/// part of the library and are not searched. Returns the folder path ending in a separator, or an empty
/// path when there is no match (always for an empty name).
[[nodiscard]] std::filesystem::path FindTemplateFolder(const std::filesystem::path& library,
                                                       std::string_view name);

/// The editor's picture for step `stepIndex` (counted from 0) of the template in `templateFolder`:
/// "preview/0" + (stepIndex + 1) + ".jpg", so 01.jpg for the first step and 010.jpg for the tenth. The
/// file may not exist.
[[nodiscard]] std::filesystem::path StepPicturePath(const std::filesystem::path& templateFolder,
                                                    std::size_t stepIndex);

/// "index.html" of the built-in template; the caller reports "HTML Text Template File does not exist. (%s)"
/// with this path when it is missing.
[[nodiscard]] std::filesystem::path BuiltInTemplateIndex(const std::filesystem::path& library);

/// Names of the plain files of `folder` that belong to an HTML body: every file the file system lists,
/// in its order, except the reserved names (app::IsReservedFileName).
[[nodiscard]] std::vector<std::string> ListTemplateFiles(const std::filesystem::path& folder);

/// Makes the page "index.html" of `folder` UTF-8, as the editor and the mail take it: a page that declares
/// another charset the converter knows is converted and its declaration changed to UTF-8. Other pages stay
/// as they are. False when a page to convert could not be written.
bool ConvertPageToUtf8(const std::filesystem::path& folder);

/// Result of PrepareWorkingFolder.
struct WorkingCopy {
    std::vector<std::string> fileList; ///< the new HTML file list (ListTemplateFiles of the working folder)
    bool complete = true;              ///< false when the source could not be read or a file not copied
};

/// Fills the form editor's working folder for a newly chosen template and returns the new HTML file list.
/// With a `chosenFolder`, the working folder is emptied first, so that files left there by a cancelled
/// editor run never become part of this template's mail, and every file of `chosenFolder` is copied in.
/// When both `chosenFolder` and `currentTemplate` are empty, the files of the main preview folder are
/// copied in instead. With only `currentTemplate` set nothing is copied (`complete` is false). The page
/// is made UTF-8 (ConvertPageToUtf8).
[[nodiscard]] WorkingCopy PrepareWorkingFolder(const app::Folders& folders,
                                               const std::filesystem::path& chosenFolder,
                                               std::string_view currentTemplate);

} // namespace corvane::html
