/*
 * Builds the preview and template folder paths from a Folders value and does the folder chores on
 * them with error codes instead of exceptions. Clearing and database deletion go through
 * forEachNonFolder, which visits only entries directly in a folder and treats links as entries of
 * their own. Copying and listing walk the folder themselves. Results come back as return values or
 * a printed line, or are ignored.
 */
#include "app/FolderHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

// Mode 0700 keeps the folder to its owner, less any umask bits. An existing entry of that name,
// folder or not, counts as success. Parents are not created, so the temporary and data folders
// must already exist.
void ensureFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        std::printf("CreateDirectory failed (%d)\n", errno);
}

// Calls `action` for every entry of `folder` that is not a folder itself (links are not followed).
template <typename Action> bool forEachNonFolder(const fs::path& folder, Action action) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        // symlink_status describes the entry itself, so a link to a folder is handed to action as
        // a non-folder. An entry whose status cannot be read is skipped.
        if (it->symlink_status(statusError).type() != fs::file_type::directory && !statusError)
            action(it->path());
    }
    return !ec;
}

void clearFolder(const fs::path& folder) {
    forEachNonFolder(folder, [](const fs::path& file) {
        std::error_code ec;
        fs::remove(file, ec);
    });
}

bool hasKlbExtension(const fs::path& file) {
    // Only ASCII letters are lowered, so "Mail.KLB" gives ".klb" and matches; a name without an
    // extension gives "" and never does.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".klb";
}

} // namespace

fs::path MainPreviewFolder(const Folders& folders) {
    return folders.temp / "CorvaneMainPreview";
}

fs::path WizardPreviewFolder(const Folders& folders) {
    return folders.temp / "CorvaneWizardPreview";
}

void EnsureWorkFolders(const Folders& folders) {
    ensureFolder(MainPreviewFolder(folders));
    ensureFolder(WizardPreviewFolder(folders));
    ensureFolder(folders.data / "Template");
}

void ClearMainPreviewFolder(const Folders& folders) {
    clearFolder(MainPreviewFolder(folders));
}

void ClearWizardPreviewFolder(const Folders& folders) {
    clearFolder(WizardPreviewFolder(folders));
}

bool CopyMainPreviewToWizard(const Folders& folders) {
    return CopyFolderFiles(MainPreviewFolder(folders), WizardPreviewFolder(folders));
}

bool CopyFolderFiles(const fs::path& source, const fs::path& target) {
    bool allCopied = true;
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec)
        return false;
    // Resolving links and dot segments here lets it be compared with the canonical parent of each
    // linked file; for example "/t/./A" becomes "/t/A".
    const fs::path sourceFolder = fs::weakly_canonical(source, ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fileError;
        // is_regular_file follows links, so a link to a plain file passes on to the check below.
        // Links to folders, dangling links and special files are skipped without making the result
        // false.
        if (!it->is_regular_file(fileError))
            continue;
        // A link may stand for a file of the folder, never for one elsewhere (a shared template linking
        // to a private file would otherwise put that file into every mail made from it).
        if (it->is_symlink(fileError)) {
            const fs::path real = fs::canonical(it->path(), fileError);
            // With source /t/A, a link resolving to /t/A/logo.png is copied. One resolving to
            // /home/u/notes.txt or /t/A/sub/x.png is skipped and makes the result false.
            if (fileError || real.parent_path() != sourceFolder) {
                allCopied = false;
                continue;
            }
        }
        fs::copy_file(it->path(), target / it->path().filename(), fs::copy_options::overwrite_existing,
                      fileError);
        if (fileError)
            allCopied = false;
    }
    return allCopied && !ec;
}

std::vector<std::string> ListFolderFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fileError;
        if (it->is_regular_file(fileError))
            names.push_back(it->path().filename().string());
    }
    return names;
}

bool DeleteFolderTree(const fs::path& folder) {
    std::string text = folder.string();
    // "/home/u/Old//" becomes "/home/u/Old", while "/" and "///" shrink to "/", which the next
    // check refuses.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    fs::path target(text);
    // Neither an empty path (the current folder) nor a root is ever a template folder.
    if (text.empty() || target == target.root_path())
        return false;
    std::error_code ec;
    // symlink_status makes a dangling link count as present, so it is still removed; only a name
    // with no entry at all returns false.
    if (!fs::exists(fs::symlink_status(target, ec)))
        return false;
    fs::remove_all(target, ec);
    return !ec;
}

void DeleteDataFolderDatabases(const Folders& folders) {
    // Only entries directly in the data folder are examined, so a "*.klb" inside Template or
    // another sub-folder stays, and a link with that extension is removed as a link.
    forEachNonFolder(folders.data, [](const fs::path& file) {
        if (!hasKlbExtension(file))
            return;
        std::error_code ec;
        fs::remove(file, ec);
    });
}

bool IsReservedFileName(std::string_view name) {
    return name == "buffile.html" || name == "Thumbs.db" || name == "tegbuf.html" || name == "log.txt";
}

} // namespace corvane::app
