#include "app/OwnerLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane::app {

namespace {

/// How often acquire() starts over when a holder removed the file between our open and our lock.
constexpr int AcquireAttempts = 8;
constexpr mode_t LockFileMode = 0600;

} // namespace

OwnerLock::OwnerLock(OwnerLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_lockFile(other.m_lockFile) {}

OwnerLock& OwnerLock::operator=(OwnerLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_lockFile = other.m_lockFile;
    }
    return *this;
}

OwnerLock OwnerLock::acquire(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < AcquireAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, LockFileMode);
        if (fd < 0)
            return {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return {};
        }
        // A holder removes its file before it lets go: a lock on a file no longer at `path` is worthless.
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino)
            return OwnerLock(fd, path, true);
        ::close(fd);
    }
    return {};
}

bool OwnerLock::isHeld(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

OwnerLock OwnerLock::acquireOn(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // l_start 0 and l_len 0: the whole file, however it grows
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        ::close(fd);
        return {};
    }
    return OwnerLock(fd, path, false);
}

void OwnerLock::release() noexcept {
    if (m_fd < 0)
        return;
    if (m_lockFile)
        ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace corvane::app
