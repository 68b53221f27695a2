#pragma once
// Where Corvane keeps its files: the application folder (read-only resources), the data folder
// (settings, logs), the private temporary folder (previews) and the state folder (working databases).

#include <filesystem>
#include <string>

namespace corvane::app {

/// The four folders of one run. Fixed at start-up; never changed afterwards.
struct Folders {
    std::filesystem::path
        application; ///< executable's folder after the Debug/Release cut, or <prefix>/share/corvane
    std::filesystem::path data;  ///< $APPDATA/Corvane, else $XDG_CONFIG_HOME/Corvane, else ~/.config/Corvane
    std::filesystem::path temp;  ///< $TMPDIR/corvane-<uid>, mode 0700, owned by us
    std::filesystem::path state; ///< $XDG_STATE_HOME/Corvane, else ~/.local/state/Corvane, mode 0700

    [[nodiscard]] std::filesystem::path settingsFile() const { return data / "Corvane.ini"; }
    [[nodiscard]] std::filesystem::path logFile() const { return data / "log.txt"; }
    [[nodiscard]] std::filesystem::path dbLogFile() const { return data / "db_log.txt"; }
    [[nodiscard]] std::filesystem::path sampleDatabase() const {
        return application / "Database" / "Sample database.klb";
    }
};

/// The application folder for an executable that lies in `executableFolder`: everything from the first
/// "Debug" on is cut, then the same for "Release" (both case-sensitive). Result ends without a separator
/// unless it is the root.
[[nodiscard]] std::filesystem::path applicationFolderFor(const std::filesystem::path& executableFolder);

/// Resolves every folder from the environment for the executable at `executablePath` and creates the data,
/// temporary and state folders when missing (std::runtime_error with a clear text when that fails or when
/// the temporary folder is not ours). `dataOverride`, when not empty, replaces the data folder (--data-dir).
[[nodiscard]] Folders resolveFolders(const std::filesystem::path& executablePath,
                                     const std::filesystem::path& dataOverride = {});

/// The user's configuration folder: $XDG_CONFIG_HOME when it is absolute, else ~/.config. Not created.
[[nodiscard]] std::filesystem::path configFolder();

/// The full path of the running executable (from /proc/self/exe); empty when it cannot be read.
[[nodiscard]] std::filesystem::path currentExecutablePath();

/// The folders of this process (set once by the program or command at start-up through setFolders).
[[nodiscard]] const Folders& folders();
void setFolders(const Folders& folders);

} // namespace corvane::app
