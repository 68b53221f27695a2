#pragma once
// The file names of the folders a run looks into, kept while each folder stays unchanged.

#include "compose/FileStamp.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::compose {

/// One run's listings of folders. A bulk mail looks into the same folders for every record, and a folder
/// of per-record attachments may hold thousands of files. A listing is reused only while the folder's
/// stamp is unchanged, and kept only when the folder had settled when it was read. Thread-safe; owned by
/// the run's ComposeCache.
class FolderIndex {
public:
    /// The names of the files (not folders) of `folder` that start with `prefix`, sorted. Empty when the
    /// folder does not exist or cannot be read.
    [[nodiscard]] std::vector<std::string> namesStartingWith(const std::string& folder,
                                                             std::string_view prefix);

private:
    struct Listing {
        FileStamp stamp;
        std::vector<std::string> names;
    };

    [[nodiscard]] std::shared_ptr<const Listing> lookup(const std::string& folder, const struct stat& info);

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const Listing>, std::less<>> m_listings;
};

} // namespace corvane::compose
