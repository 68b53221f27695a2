#pragma once
// What tells whether a file or folder is still the one that was read: its identity, size and change
// time. The caches of a run keep what they read only while the stamp stays the same.

#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>

namespace corvane::compose {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    [[nodiscard]] static FileStamp Of(const struct stat& info) {
        return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    }
    [[nodiscard]] bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
    /// True when the change lies more than two seconds back: time stamps are coarse, and a file changed
    /// in the last seconds could change again without its stamp moving, so it is read anew each time
    /// until it has been quiet for a while.
    [[nodiscard]] bool settled() const { return std::time(nullptr) - modified.tv_sec > 2; }
};

} // namespace corvane::compose
