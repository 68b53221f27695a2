#include "app/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

// The value of an environment variable, or an empty text when it is missing or empty.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An XDG base folder from the environment; relative values are ignored as the XDG rules ask.
fs::path xdgFolder(const char* name) {
    fs::path value = environmentValue(name);
    return value.is_absolute() ? value : fs::path();
}

fs::path homeFolder() {
    if (std::string home = environmentValue("HOME"); !home.empty())
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    throw std::runtime_error("Cannot find the home folder: HOME is not set and the user has no entry.");
}

[[noreturn]] void failFolder(const std::string& what, const fs::path& folder, int error) {
    throw std::runtime_error("Cannot create the " + what + " " + folder.string() + ": " +
                             std::generic_category().message(error));
}

// Creates `folder` (its parents with the default mode, the folder itself with `mode`) unless it exists
// as a folder already. Returns true when this call created it.
bool createFolder(const std::string& what, const fs::path& folder, mode_t mode) {
    std::error_code ec;
    if (folder.has_parent_path())
        fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), mode) == 0)
        return true;
    int error = errno;
    if (error != EEXIST)
        failFolder(what, folder, error);
    if (!fs::is_directory(folder, ec))
        throw std::runtime_error("The " + what + " " + folder.string() + " exists but is not a folder.");
    return false;
}

// The private temporary folder must be a real folder (not a link), owned by us and closed to everyone
// else: other users can create names in the shared temporary folder before we do.
void checkPrivateFolder(const fs::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        failFolder("temporary folder", folder, errno);
    if (!S_ISDIR(info.st_mode))
        throw std::runtime_error(
            "The temporary folder " + folder.string() +
            " is not a folder (a link or a file is in its place); remove it and start again.");
    if (info.st_uid != ::geteuid())
        throw std::runtime_error("The temporary folder " + folder.string() +
                                 " belongs to another user; remove it and start again.");
    if ((info.st_mode & 077) != 0)
        throw std::runtime_error(
            "The temporary folder " + folder.string() +
            " is open to other users (it must have mode 0700); remove it and start again.");
}

fs::path privateTempFolder() {
    fs::path base = environmentValue("TMPDIR");
    if (base.empty())
        base = "/tmp";
    base = fs::absolute(base);
    fs::path folder = base / ("corvane-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits away; the owner needs all three.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        failFolder("temporary folder", folder, errno);
    }
    checkPrivateFolder(folder);
    return folder;
}

fs::path dataFolder(const fs::path& dataOverride) {
    if (!dataOverride.empty())
        return fs::absolute(dataOverride);
    if (std::string appData = environmentValue("APPDATA"); !appData.empty())
        return fs::absolute(fs::path(appData) / "Corvane");
    return configFolder() / "Corvane";
}

fs::path stateFolder() {
    if (fs::path state = xdgFolder("XDG_STATE_HOME"); !state.empty())
        return state / "Corvane";
    return homeFolder() / ".local" / "state" / "Corvane";
}

// Drops trailing separators, keeping a lone root.
fs::path withoutTrailingSeparator(std::string text) {
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text.empty() ? fs::path("/") : fs::path(text);
}

Folders& processFolders() {
    static Folders instance;
    return instance;
}

} // namespace

fs::path configFolder() {
    if (fs::path config = xdgFolder("XDG_CONFIG_HOME"); !config.empty())
        return config;
    return homeFolder() / ".config";
}

fs::path applicationFolderFor(const fs::path& executableFolder) {
    std::string text = executableFolder.string();
    for (const char* cut : {"Debug", "Release"}) {
        if (auto at = text.find(cut); at != std::string::npos)
            text.erase(at);
    }
    return withoutTrailingSeparator(text);
}

Folders resolveFolders(const fs::path& executablePath, const fs::path& dataOverride) {
    Folders result;
    fs::path executableFolder = fs::absolute(executablePath).parent_path();
    result.application = applicationFolderFor(executableFolder);
    std::error_code ec;
    if (!fs::exists(result.application / "Database", ec)) {
        // Installed layout: <prefix>/bin/corvane with its resources in <prefix>/share/corvane.
        fs::path shared = (executableFolder / ".." / "share" / "corvane").lexically_normal();
        if (fs::is_directory(shared, ec))
            result.application = withoutTrailingSeparator(shared.string());
    }

    result.data = dataFolder(dataOverride);
    createFolder("data folder", result.data, 0700);
    result.temp = privateTempFolder();
    result.state = stateFolder();
    createFolder("state folder", result.state, 0700);
    return result;
}

fs::path currentExecutablePath() {
    std::error_code ec;
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

const Folders& folders() {
    return processFolders();
}

void setFolders(const Folders& folders) {
    processFolders() = folders;
}

} // namespace corvane::app
