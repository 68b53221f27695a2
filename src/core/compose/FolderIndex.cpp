/*
 * Lists a folder's file names once and answers prefix queries on the sorted list.
 * namesStartingWith stats the folder, and lookup returns the cached listing while its stamp
 * matches or else reads the folder again. The prefix range is then found by binary search.
 * Listings are shared through shared_ptr, so one that is replaced or cleared stays valid for
 * callers still holding it.
 */
#include "compose/FolderIndex.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace corvane::compose {

namespace {

/// Folders kept at most: paths come from records, so the index stays bounded.
constexpr std::size_t MaxListings = 256;

/// The names of the files (not folders) of one folder, sorted.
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
        // Some file systems leave d_type unknown, and a link must be followed: a link to a folder
        // is left out, while a link to a file or a broken link is listed.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            isFolder = ::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (!isFolder)
            names.push_back(name);
    }
    ::closedir(dir);
    // Sorted so namesStartingWith can binary-search for the prefix.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> FolderIndex::namesStartingWith(const std::string& folder, std::string_view prefix) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    const std::shared_ptr<const Listing> listing = lookup(folder, info);
    std::vector<std::string> found;
    // All names with the prefix are contiguous in sorted order. For a.pdf, ab.pdf, b.pdf and
    // prefix "a", the range starts at a.pdf and stops at b.pdf; an empty prefix returns every
    // name.
    auto it = std::lower_bound(listing->names.begin(), listing->names.end(), prefix,
                               [](const std::string& name, std::string_view p) { return name < p; });
    for (; it != listing->names.end() && std::string_view(*it).substr(0, prefix.size()) == prefix; ++it)
        found.push_back(*it);
    return found;
}

std::shared_ptr<const FolderIndex::Listing> FolderIndex::lookup(const std::string& folder,
                                                                const struct stat& info) {
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_listings.find(folder);
            it != m_listings.end() && it->second->stamp == FileStamp::Of(info))
            return it->second;
    }
    auto listing = std::make_shared<Listing>();
    listing->stamp = FileStamp::Of(info);
    listing->names = ReadFolder(folder);
    // An unsettled folder is read anew on every call and never stored.
    if (listing->stamp.settled()) {
        std::lock_guard lock(m_mutex);
        // At the limit the whole map is dropped, not just one listing.
        if (m_listings.size() >= MaxListings)
            m_listings.clear();
        m_listings[folder] = listing;
    }
    return listing;
}

} // namespace corvane::compose
