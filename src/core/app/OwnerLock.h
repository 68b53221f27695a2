#pragma once
// Tells a live owner of a file or folder from a dead one without trusting process ids: the owner holds an
// exclusive lock for its whole life, and the kernel drops that lock when the process ends, however it ends
// (SIGKILL included). Two kinds: a flock on a lock file of its own (for folders and names not made yet),
// and an open-file-description record lock on the owned file itself (which leaves no extra file; the
// database engine locks its files with flock, which does not meet these).

#include <filesystem>

namespace corvane::app {

/// An exclusive lock on a lock file, held by this object (and so by this process) until it is destroyed or
/// released. Moveable, not copyable. The descriptor is not inherited by child processes.
class OwnerLock {
public:
    OwnerLock() = default;
    ~OwnerLock() { release(); }
    OwnerLock(OwnerLock&& other) noexcept;
    OwnerLock& operator=(OwnerLock&& other) noexcept;
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;

    /// Takes the lock at `path`, creating the file (mode 0600) when it is missing. Returns an empty lock
    /// (held() false) when another holder has it (another process, or another OwnerLock of this one) or
    /// the file cannot be made. Never hands out a lock on a file that another holder just removed.
    [[nodiscard]] static OwnerLock acquire(const std::filesystem::path& path);
    /// True when a holder has the lock at `path` at this moment; false when the file is missing or nobody
    /// holds it (its owner has ended).
    [[nodiscard]] static bool isHeld(const std::filesystem::path& path);
    /// Takes a record lock on the existing file `path` itself (not created; never removed by release()).
    /// Empty when the file is missing or another holder has it.
    [[nodiscard]] static OwnerLock acquireOn(const std::filesystem::path& path);

    /// Gives the lock up; a lock file made by acquire() is removed first. Nothing when nothing is held.
    void release() noexcept;
    [[nodiscard]] bool held() const noexcept { return m_fd >= 0; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }

private:
    OwnerLock(int fd, std::filesystem::path path, bool lockFile)
        : m_fd(fd), m_path(std::move(path)), m_lockFile(lockFile) {}
    int m_fd = -1;
    std::filesystem::path m_path;
    bool m_lockFile = true; ///< a lock file of its own (removed on release), else a lock on the file itself
};

} // namespace corvane::app
