/*
 * Creates uniquely named folders under a parent, each holding a lock file that marks a live owner,
 * and removes them through the owning object or, for folders of ended processes, by scanning the
 * parent. The name carries the creating process id, so a folder without a lock file yet can be
 * judged by whether that process lives.
 */
#include "app/OwnedFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* UniqueSuffix = "-XXXXXX";

/// The first part of `name` between dashes that is all digits, as a process id; 0 when there is none.
pid_t processIdIn(const std::string& name) {
    // "preview-4711-a1B2c3" yields 4711. Parts of ten or more digits are passed over so stol stays
    // in range, and a name without a digit-only part gives 0.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('-', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part.size() < 10 && part.find_first_not_of("0123456789") == std::string::npos)
            return static_cast<pid_t>(std::stol(part));
        start = end + 1;
    }
    return 0;
}

bool processGone(pid_t pid) {
    // Signal 0 only checks for the process. ESRCH means no such process; EPERM and pid 0 count as
    // not gone, so such folders are kept.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

OwnedFolder::OwnedFolder(OwnedFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_lock(std::move(other.m_lock)) {}

// The folder this object owns is deleted first, so assigning over it never leaves it behind.
OwnedFolder& OwnedFolder::operator=(OwnedFolder&& other) noexcept {
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, {});
        m_lock = std::move(other.m_lock);
    }
    return *this;
}

OwnedFolder OwnedFolder::create(const fs::path& parent, const std::string& prefix) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    // mkdtemp replaces the six X characters, giving for example "<parent>/preview-4711-Ab3xQz". A
    // create_directories error shows up as a mkdtemp failure.
    std::string pattern = (parent / (prefix + "-" + std::to_string(::getpid()) + UniqueSuffix)).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot create a temporary folder in " + parent.string());
    OwnedFolder folder;
    folder.m_path = pattern;
    folder.m_lock = OwnerLock::acquire(folder.m_path / OwnerFileName);
    if (!folder.m_lock.held())
        throw std::runtime_error("Cannot lock the temporary folder " + folder.m_path.string());
    return folder;
}

void OwnedFolder::remove() noexcept {
    if (m_path.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_path, ec); // the lock file goes too; the lock is dropped after
    m_lock.release();
    m_path.clear();
}

std::vector<fs::path> OwnedFolder::removeAbandoned(const fs::path& parent) {
    std::vector<fs::path> removed;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        std::error_code statusError;
        if (!fs::is_directory(fs::symlink_status(folder, statusError)))
            continue;
        const fs::path lockFile = folder / OwnerFileName;
        OwnerLock lock; // held while the folder goes, so its owner cannot be starting up in it
        if (fs::exists(fs::symlink_status(lockFile, statusError))) {
            lock = OwnerLock::acquire(lockFile);
            if (!lock.held())
                continue; // a live owner
        } else if (!processGone(processIdIn(folder.filename().string()))) {
            continue;
        }
        std::error_code removeError;
        fs::remove_all(folder, removeError);
        if (!removeError)
            removed.push_back(folder);
    }
    return removed;
}

} // namespace corvane::app
