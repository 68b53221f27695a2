#include "compose/AttachmentFiles.h"

#include "compose/FileStamp.h"
#include "compose/ListText.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace corvane::compose {

namespace {

/// The names of the files (not folders) of one folder, sorted; re-read when the folder changed.
struct FolderListing {
    FileStamp stamp;
    std::vector<std::string> names;
};

std::vector<std::string> ReadFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            isFolder = ::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (!isFolder)
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

/// Folder listings shared by all threads. A bulk mail looks into the same folders for every record, and a
/// folder of per-record attachments may hold thousands of files. A listing is reused only while the
/// folder's stamp is unchanged, and kept only when the folder had settled when it was read.
class FolderIndex {
public:
    std::vector<std::string> namesStartingWith(const std::string& folder, std::string_view prefix) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return {};
        std::shared_ptr<const FolderListing> listing = lookup(folder, info);
        std::vector<std::string> found;
        auto it = std::lower_bound(listing->names.begin(), listing->names.end(), prefix,
                                   [](const std::string& name, std::string_view p) { return name < p; });
        for (; it != listing->names.end() && std::string_view(*it).substr(0, prefix.size()) == prefix; ++it)
            found.push_back(*it);
        return found;
    }

private:
    std::shared_ptr<const FolderListing> lookup(const std::string& folder, const struct stat& info) {
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_listings.find(folder); it != m_listings.end()) {
                if (it->second->stamp == FileStamp::Of(info))
                    return it->second;
            }
        }
        auto listing = std::make_shared<FolderListing>();
        listing->stamp = FileStamp::Of(info);
        listing->names = ReadFolder(folder);
        if (listing->stamp.settled()) {
            std::lock_guard lock(m_mutex);
            if (m_listings.size() >= 256)
                m_listings.clear();
            m_listings[folder] = listing;
        }
        return listing;
    }

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const FolderListing>, std::less<>> m_listings;
};

FolderIndex& Index() {
    static FolderIndex index;
    return index;
}

/// Splits a path into its folder ("." for a bare name) and its file name.
std::pair<std::string, std::string> SplitPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {".", std::string(path)};
    return {slash == 0 ? "/" : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

} // namespace

std::vector<std::string> ExpandAttachmentEntry(std::string_view entry, bool exactName) {
    if (exactName)
        return {std::string(entry)};
    const auto [folder, name] = SplitPath(entry);
    if (name.empty())
        return {std::string(entry)};
    std::vector<std::string> files;
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    for (const std::string& match : Index().namesStartingWith(folder, name + "."))
        files.push_back(entry.find('/') == std::string_view::npos ? match : prefix + match);
    if (files.empty())
        files.emplace_back(entry);
    return files;
}

bool AnyFileStartsWith(std::string_view pathPrefix) {
    const auto [folder, name] = SplitPath(pathPrefix);
    return !Index().namesStartingWith(folder, name).empty();
}

bool LeavesFolder(std::string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

std::string AllocatedAttachmentList(const AllocationSettings& settings, std::string_view fieldText) {
    if (!settings.enabled)
        return {};
    std::string list;
    for (const std::string& name : SplitListText(fieldText)) {
        const std::string path = settings.folder + "/" + name;
        if (settings.sendIfNotFound && (LeavesFolder(name) || !AnyFileStartsWith(path)))
            continue;
        list += path + ";";
    }
    return list;
}

} // namespace corvane::compose
