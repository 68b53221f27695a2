// "Set Current Database as default": the check mark, the message and the one settings key it writes.
#include "settings/DefaultDatabaseSetting.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace corvane::settings;

namespace {

// The file is read in binary so the before-and-after comparisons are byte-exact.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class DefaultDatabaseSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random suffix keeps separate runs out of each other's folders. TearDown removes the
        // folder.
        m_folder =
            fs::temp_directory_path() / ("corvane-defaultdb-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_folder);
        m_settings = m_folder / "Corvane.ini";
        // The name has a space and non-ASCII characters to check that the path is stored exactly
        // as it is.
        m_database = m_folder / "Kunden 顧客.klb";
        std::ofstream(m_database) << "a database";
        // Encode=3 lets the test check that keys other than the path survive a write.
        std::ofstream(m_settings) << "[SETUP]\nEncode=3\nDefaultDBPath=\n";
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder, m_settings, m_database;
};

} // namespace

TEST_F(DefaultDatabaseSettingTest, SetThenClearWritesOnlyThePathAndMovesTheCheckMark) {
    // The first argument is the current check state: false means set this database as the default.
    const DefaultDatabaseToggle set = ToggleDefaultDatabase(false, m_database, m_settings);
    EXPECT_TRUE(set.written);
    EXPECT_TRUE(set.checked);
    EXPECT_EQ(set.message, "The database \"" + m_database.string() + "!\" has been set as the default!");
    Settings stored = LoadSettings(m_settings);
    EXPECT_EQ(stored.defaultDbPath, m_database.string());
    EXPECT_EQ(stored.encode, 3) << "the other keys keep their values";

    // With the mark already on, the toggle clears the key to an empty path.
    const DefaultDatabaseToggle cleared = ToggleDefaultDatabase(true, m_database, m_settings);
    EXPECT_TRUE(cleared.written);
    EXPECT_FALSE(cleared.checked);
    EXPECT_EQ(cleared.message, "Do not load default database on startup.");
    EXPECT_EQ(LoadSettings(m_settings).defaultDbPath, "");
}

TEST_F(DefaultDatabaseSettingTest, NothingChangesWithoutADatabaseFileOrAReadableSettingsFile) {
    const std::string before = ReadAll(m_settings);
    // An empty path, a missing file and a folder are each refused, and the settings file stays
    // byte-identical.
    for (const fs::path& current : {fs::path(), m_folder / "gone.klb", m_folder}) {
        const DefaultDatabaseToggle none = ToggleDefaultDatabase(false, current, m_settings);
        EXPECT_FALSE(none.written) << current;
        EXPECT_FALSE(none.checked) << current;
        // rfind at position 0 tests only that the message starts with this text.
        EXPECT_EQ(none.message.rfind("No *.klb file has been opened.", 0), 0u) << none.message;
    }
    EXPECT_EQ(ReadAll(m_settings), before);

    // A settings file the reader stops in is not rewritten from the part it read.
    const std::string damaged = "[SETUP]\nEncode=3\n\x01garbage\n[MAIL]\nKeep=1\n";
    std::ofstream(m_settings, std::ios::binary | std::ios::trunc) << damaged;
    const DefaultDatabaseToggle refused = ToggleDefaultDatabase(true, m_database, m_settings);
    EXPECT_TRUE(refused.failed);
    EXPECT_FALSE(refused.written);
    EXPECT_TRUE(refused.checked) << "the check mark stays when nothing was written";
    EXPECT_EQ(ReadAll(m_settings), damaged);
}
