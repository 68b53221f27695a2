#pragma once
// Tells a live owner of a file or folder from a dead one without trusting process ids: the owner holds an
// exclusive flock on a lock file for its whole life, and the kernel drops that lock when the process ends,
// however it ends (SIGKILL included).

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

    /// Removes the lock file and then gives the lock up. Nothing when nothing is held.
    void release() noexcept;
    [[nodiscard]] bool held() const noexcept { return m_fd >= 0; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }

private:
    OwnerLock(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    std::filesystem::path m_path;
};

} // namespace corvane::app
