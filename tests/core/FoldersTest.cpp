/*
 * Checks how the program chooses its folders. applicationFolderFor cuts an executable's folder at
 * the earliest Debug or Release text. resolveFolders takes the data folder from an override,
 * APPDATA, XDG_CONFIG_HOME or HOME, in that order, and the state folder from XDG_STATE_HOME or
 * HOME. It places the private temp folder under TMPDIR, and it must refuse a temp folder that is
 * not a plain directory of the user's own. The fixture points HOME and TMPDIR into a scratch
 * folder and restores the real environment afterwards.
 */
#include "app/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using corvane::app::applicationFolderFor;
using corvane::app::Folders;
using corvane::app::resolveFolders;

namespace {

// A scratch folder plus a saved copy of the variables the folder rules read, restored afterwards.
class FoldersEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's to create a folder no other run is using.
        char pattern[] = "/tmp/corvane-folders-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        for (const char* name : {"APPDATA", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "HOME", "TMPDIR"}) {
            const char* value = std::getenv(name);
            // nullopt marks an unset variable apart from an empty one, so TearDown can unset it
            // again rather than set it to empty.
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "tmp");
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        ::setenv("TMPDIR", (m_root / "tmp").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing inside TearDown.
        fs::remove_all(m_root, ec);
    }
    // This path need not exist; tests create prefix/bin and prefix/share beside it to stage the
    // layouts.
    [[nodiscard]] fs::path executable() const { return m_root / "prefix" / "bin" / "corvane"; }
    [[nodiscard]] fs::path privateTemp() const {
        // The temp folder is expected at TMPDIR/corvane-<effective user id>.
        return m_root / "tmp" / ("corvane-" + std::to_string(::geteuid()));
    }

    fs::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    // lstat reports a link's own mode, not its target's; masking with 07777 keeps the permission
    // and special bits only.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

} // namespace

TEST(FoldersTest, ApplicationFolderCutsAtDebugAndRelease) {
    struct Row {
        const char* name;
        const char* executableFolder;
        const char* expected;
    };
    // The earliest match is cut, even inside a word: /x/Debugging/Tool gives /x and
    // /a/Release/b/Debug/c gives /a. Lower-case debug does not match, and a cut that leaves
    // nothing gives /.
    const Row rows[] = {
        {"release folder", "/opt/Tools/Release", "/opt/Tools"},
        {"cut inside a word", "/x/Debugging/Tool", "/x"},
        {"debug then release", "/a/Release/b/Debug/c", "/a"},
        {"plain folder", "/usr/local/bin", "/usr/local/bin"},
        {"trailing separator", "/usr/local/bin/", "/usr/local/bin"},
        {"case-sensitive", "/opt/debug/release", "/opt/debug/release"},
        {"nothing left", "/Debug", "/"},
        {"relative, nothing left", "Release", "/"},
        {"root", "/", "/"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(applicationFolderFor(row.executableFolder), fs::path(row.expected)) << row.name;
}

TEST_F(FoldersEnvTest, DataAndStateFoldersFollowTheEnvironment) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> environment; // relative values are made absolute under m_root
        const char* dataOverride;
        const char* expectedData;  // relative to m_root
        const char* expectedState; // relative to m_root
    };
    const Row rows[] = {
        {"APPDATA wins",
         {{"APPDATA", "appdata"}, {"XDG_CONFIG_HOME", "xdg"}},
         "",
         "appdata/Corvane",
         "home/.local/state/Corvane"},
        {"XDG without APPDATA",
         {{"XDG_CONFIG_HOME", "xdg"}, {"XDG_STATE_HOME", "xstate"}},
         "",
         "xdg/Corvane",
         "xstate/Corvane"},
        {"empty APPDATA counts as missing",
         {{"APPDATA", ""}},
         "",
         "home/.config/Corvane",
         "home/.local/state/Corvane"},
        {"home defaults", {}, "", "home/.config/Corvane", "home/.local/state/Corvane"},
        {"override beats everything",
         {{"APPDATA", "appdata"}},
         "given",
         "given",
         "home/.local/state/Corvane"},
    };
    for (const Row& row : rows) {
        // The three variables are cleared before each row so that one row's values cannot leak
        // into the next.
        for (const char* name : {"APPDATA", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            ::unsetenv(name);
        for (const auto& [name, value] : row.environment)
            ::setenv(name.c_str(), value.empty() ? "" : (m_root / value).c_str(), 1);
        // An empty override string becomes an empty path, which means no override.
        fs::path dataOverride = *row.dataOverride ? m_root / row.dataOverride : fs::path();

        Folders folders = resolveFolders(executable(), dataOverride);
        EXPECT_EQ(folders.data, m_root / row.expectedData) << row.name;
        EXPECT_EQ(folders.state, m_root / row.expectedState) << row.name;
        EXPECT_EQ(folders.temp, privateTemp()) << row.name;
        EXPECT_TRUE(fs::is_directory(folders.data)) << row.name;
        // The state and temp folders must be created with mode 0700, readable only by their owner.
        EXPECT_EQ(modeOf(folders.state), 0700u) << row.name;
        EXPECT_EQ(modeOf(folders.temp), 0700u) << row.name;
        EXPECT_EQ(folders.settingsFile(), folders.data / "Corvane.ini") << row.name;
    }
}

// A share/corvane folder beside bin marks an installed layout, but a Database folder beside the
// executable marks a build tree and keeps bin.
TEST_F(FoldersEnvTest, InstalledLayoutUsesSharedResourcesUnlessDatabaseIsBesideTheExecutable) {
    fs::create_directories(m_root / "prefix" / "bin");
    EXPECT_EQ(resolveFolders(executable()).application, m_root / "prefix" / "bin") << "no share folder";

    fs::create_directories(m_root / "prefix" / "share" / "corvane");
    EXPECT_EQ(resolveFolders(executable()).application, m_root / "prefix" / "share" / "corvane")
        << "installed";

    fs::create_directories(m_root / "prefix" / "bin" / "Database");
    EXPECT_EQ(resolveFolders(executable()).application, m_root / "prefix" / "bin") << "build tree";
}

// Each row puts something other than a fresh private folder at the temp path: a symlink, a plain
// file, a directory open to all, or one owned by another user. resolveFolders must throw
// runtime_error for each.
TEST_F(FoldersEnvTest, TemporaryFolderThatIsNotOursIsRefused) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        bool needsRoot;
    };
    const Row rows[] = {
        {"link to another folder",
         [this](const fs::path& folder) {
             fs::create_directories(m_root / "elsewhere");
             fs::create_directory_symlink(m_root / "elsewhere", folder);
         },
         false},
        {"plain file", [](const fs::path& folder) { std::ofstream(folder) << "x"; }, false},
        {"open to others",
         [](const fs::path& folder) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0777);
         },
         false},
        {"owned by another user",
         [](const fs::path& folder) {
             fs::create_directory(folder);
             ::chmod(folder.c_str(), 0700);
             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Row& row : rows) {
        if (row.needsRoot && ::geteuid() != 0)
            continue; // only root can hand a folder to someone else
        std::error_code ec;
        // The path is cleared before each row so that a row meets only what its own prepare put
        // there.
        fs::remove_all(privateTemp(), ec);
        row.prepare(privateTemp());
        EXPECT_THROW((void)resolveFolders(executable()), std::runtime_error) << row.name;
    }
    std::error_code ec;
    fs::remove_all(privateTemp(), ec);
    // With the path gone, resolveFolders creates the folder itself and must not throw.
    EXPECT_NO_THROW((void)resolveFolders(executable())) << "fresh folder";
}
