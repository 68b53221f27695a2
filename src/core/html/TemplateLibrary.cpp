/*
 * Scans the template library into a tree of TemplateNode values, answers lookups on that tree, and
 * prepares the editor's working folder from a chosen template. Scanner walks the folders depth
 * first and sorts each node's children with labelLess before going down into them. Across the
 * whole walk it keeps two pieces of state: the device and inode ids of the folders on the current
 * path, and a count of the template folders marked so far. findFolder does the same cycle check
 * with an ancestor list passed down by its caller, but walks in listing order without sorting.
 * PrepareWorkingFolder copies the files first and only then converts the copied index.html through
 * ConvertPageToUtf8.
 */
#include "html/TemplateLibrary.h"

#include "app/AtomicFile.h"
#include "app/FolderHelpers.h"
#include "app/TextHelpers.h"
#include "charset/Conversion.h"
#include "compose/MetaCharset.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace corvane::html {

namespace fs = std::filesystem;

namespace {

// Device and inode of a folder, to recognise a link that leads back to a folder being scanned.
using FolderId = std::pair<dev_t, ino_t>;

// stat follows symbolic links, so a link and the folder it leads to give the same id. Returns
// false when the folder cannot be stat'ed, and `id` is then left as it was.
bool folderId(const fs::path& folder, FolderId& id) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

bool isLibraryNodeName(const std::string& name) {
    return name != "preview" && name != "." && name != "..";
}

// Sub-folders of `folder` that are library nodes (links to folders included), in listing order.
std::vector<fs::path> subFolders(const fs::path& folder) {
    std::vector<fs::path> result;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened gives no sub-folders instead of an error.
    if (ec)
        return result;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // directory_entry::is_directory follows links, so a link to a folder counts. An entry
        // whose type cannot be read is skipped, because is_directory then returns false.
        if (it->is_directory(typeError) && isLibraryNodeName(it->path().filename().string()))
            result.push_back(it->path());
    }
    return result;
}

// Orders labels with letter case ignored (ASCII), falling back to byte order so the order is total.
bool labelLess(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const auto x = static_cast<unsigned char>(lower(a[i]));
        const auto y = static_cast<unsigned char>(lower(b[i]));
        if (x != y)
            return x < y;
    }
    // When the labels are equal ignoring case up to the shorter length, the shorter one comes
    // first. Equal lengths fall back to byte order, so "Abc" precedes "abc" because 'A' is 0x41
    // and 'a' is 0x61.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

class Scanner {
public:
    void fill(TemplateNode& node) {
        FolderId id;
        // A folder that cannot be stat'ed keeps no children.
        if (!folderId(node.folder, id))
            return;
        // Only folders on the current path are checked. A folder reached by two unrelated routes
        // is scanned under each of them; only a loop back to an ancestor is cut.
        if (std::find(m_ancestors.begin(), m_ancestors.end(), id) != m_ancestors.end())
            return;
        m_ancestors.push_back(id);

        std::vector<fs::path> folders = subFolders(node.folder);
        for (const fs::path& folder : folders) {
            TemplateNode child;
            child.label = folder.filename().string();
            child.folder = folder;
            node.children.push_back(std::move(child));
        }
        std::sort(node.children.begin(), node.children.end(),
                  [](const TemplateNode& a, const TemplateNode& b) { return labelLess(a.label, b.label); });
        for (TemplateNode& child : node.children) {
            // The count is shared by the whole walk, and a child is marked before its own
            // sub-folders are filled, so templates are counted in sorted pre-order. Once the cap
            // is reached, later template folders stay plain nodes but are still descended into.
            if (m_templates < kMaxTemplateFolders && IsTemplateFolder(child.folder)) {
                // Appending an empty component adds the trailing separator that sets templatePath
                // apart from folder.
                child.templatePath = child.folder / "";
                ++m_templates;
            }
            fill(child);
        }
        // Popped on the way out so that siblings do not see this folder as an ancestor.
        m_ancestors.pop_back();
    }

private:
    std::vector<FolderId> m_ancestors;
    std::size_t m_templates = 0;
};

// Depth-first search in unsorted listing order. Each child's name is compared before its sub-tree
// is searched, and the first match ends the search at every level.
fs::path findFolder(const fs::path& folder, std::string_view name, std::vector<FolderId>& ancestors) {
    FolderId id;
    if (!folderId(folder, id) || std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end())
        return {};
    ancestors.push_back(id);
    fs::path found;
    for (const fs::path& child : subFolders(folder)) {
        if (child.filename().string() == name) {
            found = child / "";
            break;
        }
        found = findFolder(child, name, ancestors);
        if (!found.empty())
            break;
    }
    ancestors.pop_back();
    return found;
}

// Pre-order search on templatePath, which is empty for the root and for every plain node.
const TemplateNode* findNode(const TemplateNode& node, const fs::path& templatePath) {
    if (node.templatePath == templatePath)
        return &node;
    for (const TemplateNode& child : node.children)
        if (const TemplateNode* found = findNode(child, templatePath))
            return found;
    return nullptr;
}

} // namespace

fs::path LibraryFolder(const app::Folders& folders) {
    return folders.application / kLibraryFolderName;
}

bool IsTemplateFolder(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / "index.html", ec);
}

TemplateNode ScanTemplateLibrary(const fs::path& library) {
    TemplateNode root;
    root.label = std::string(kLibraryRootLabel);
    root.folder = library;
    Scanner().fill(root);
    return root;
}

const TemplateNode* FindNodeByPath(const TemplateNode& root, const fs::path& templatePath) {
    // Without this check an empty query would match the root, whose templatePath is empty.
    if (templatePath.empty())
        return nullptr;
    return findNode(root, templatePath);
}

fs::path FindTemplateFolder(const fs::path& library, std::string_view name) {
    if (name.empty())
        return {};
    std::vector<FolderId> ancestors;
    return findFolder(library, name, ancestors);
}

fs::path StepPicturePath(const fs::path& templateFolder, std::size_t stepIndex) {
    return templateFolder / "preview" / ("0" + std::to_string(stepIndex + 1) + ".jpg");
}

fs::path BuiltInTemplateIndex(const fs::path& library) {
    return library / kBuiltInFolderName / "index.html";
}

std::vector<std::string> ListTemplateFiles(const fs::path& folder) {
    std::vector<std::string> names = app::ListFolderFiles(folder);
    std::erase_if(names, [](const std::string& name) { return app::IsReservedFileName(name); });
    return names;
}

WorkingCopy PrepareWorkingFolder(const app::Folders& folders, const fs::path& chosenFolder,
                                 std::string_view currentTemplate) {
    WorkingCopy result;
    const fs::path working = app::WizardPreviewFolder(folders);
    if (!chosenFolder.empty()) {
        app::ClearWizardPreviewFolder(folders);
        result.complete = app::CopyFolderFiles(chosenFolder, working);
    } else if (currentTemplate.empty()) {
        result.complete = app::CopyMainPreviewToWizard(folders);
    } else {
        result.complete = false;
    }
    // The page is converted only after a complete copy. The file list below is still taken from
    // whatever the working folder holds.
    if (result.complete)
        result.complete = ConvertPageToUtf8(working);
    result.fileList = ListTemplateFiles(working);
    return result;
}

bool ConvertPageToUtf8(const fs::path& folder) {
    const fs::path index = folder / "index.html";
    std::ifstream in(index, std::ios::binary);
    // No index.html means there is nothing to convert, which counts as success.
    if (!in)
        return true;
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Closed before the atomic write replaces this same file.
    in.close();
    const std::string declared = compose::DeclaredCharset(page);
    const std::string lower = app::AsciiLower(declared);
    // Compared in lower case, so "UTF-8", "utf-8" and "Utf8" all count as already converted. A
    // page that declares no charset is left as it is.
    if (lower.empty() || lower == "utf-8" || lower == "utf8")
        return true;
    const std::optional<std::string> text = charset::DecodeText(page, declared);
    if (!text)
        return true; // a charset nobody knows: the page is taken as it is
    // The decoded text is written with its declaration rewritten to UTF-8. The negated write
    // result is returned, so true only when writeFileAtomically yields a false value.
    return !app::writeFileAtomically(index, compose::RewriteMetaCharset(*text, "UTF-8"));
}

} // namespace corvane::html
