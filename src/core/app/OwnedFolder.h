#pragma once
// Private folders of one process in the temporary folder (HTML copies of a project, previews), marked with
// an owner lock so that the folders of a process that was killed can be told apart and removed later.

#include "app/OwnerLock.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::app {

/// A folder "<prefix>-<pid>-XXXXXX" (mode 0700) that holds the lock file OwnerFileName for as long as this
/// object lives, and is removed with everything in it when the object is destroyed. Moveable only.
class OwnedFolder {
public:
    /// The lock file inside every owned folder.
    static constexpr const char* OwnerFileName = ".owner";

    OwnedFolder() = default;
    ~OwnedFolder() { remove(); }
    OwnedFolder(OwnedFolder&& other) noexcept;
    OwnedFolder& operator=(OwnedFolder&& other) noexcept;
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    /// Makes a new owned folder in `parent` (created when missing). Throws std::runtime_error when the
    /// folder or its lock cannot be made.
    [[nodiscard]] static OwnedFolder create(const std::filesystem::path& parent, const std::string& prefix);
    /// Removes the folders in `parent` whose owners have ended: a folder whose lock file nobody holds, and
    /// a folder without one whose name carries a process id ("cli-4711", "cli-project-4711-Ab3xYz") of a
    /// process that no longer exists. Other entries (the engine's lock folder, the preview folders) are
    /// never touched. Returns the folders removed; errors leave a folder for the next time.
    static std::vector<std::filesystem::path> removeAbandoned(const std::filesystem::path& parent);

    /// Removes the folder and everything in it, then gives the lock up. Nothing when there is no folder.
    void remove() noexcept;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }
    [[nodiscard]] bool empty() const noexcept { return m_path.empty(); }

private:
    std::filesystem::path m_path;
    OwnerLock m_lock;
};

} // namespace corvane::app
