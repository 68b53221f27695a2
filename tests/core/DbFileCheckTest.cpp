// A database file from the user that crashes or hangs the engine is refused before the engine attaches it
// in our process: opened as a .klb, copied for reading, or embedded in a project. The database that was
// open stays open and no working copy is left behind.
#include "DbFixture.h"
#include "mail/ProjectFile.h"

#include <chrono>
#include <fstream>
#include <iterator>

using namespace corvane;
namespace fs = std::filesystem;

namespace {

const fs::path Data = CORVANE_TEST_DATA;
const fs::path CrashingFile = Data / "klb-data-page-bits-flipped-crashes-engine.klb";
const fs::path HangingFile = Data / "klb-data-page-bits-flipped-hangs-engine.klb";
/// The base time the tests allow for the check: a hang is refused after it (plus the file's share).
constexpr auto ShortCheckTime = std::chrono::seconds(2);

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// The embedded-database block of a project file holding `file`.
std::string embeddedBlock(const fs::path& file) {
    const std::string bytes = readBytes(file);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    return std::string("DBYH") + char(n) + char(n >> 8) + char(n >> 16) + char(n >> 24) + bytes;
}

class DbFileCheckTest : public test::DbFixture {
protected:
    std::unique_ptr<db::TDbData> checkedData(std::chrono::milliseconds baseTime, fs::path checker = {}) {
        db::DbConfig config;
        config.check.baseTime = baseTime;
        config.check.checker = std::move(checker);
        config.stateFolder = root / "checked-state";
        config.lockFolder = fs::temp_directory_path() / ("corvane-test-lock-" + std::to_string(::getuid()));
        return std::make_unique<db::TDbData>(config, &observer);
    }
    [[nodiscard]] std::vector<fs::path> stateFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root / "checked-state"))
            files.push_back(entry.path());
        return files;
    }
};

TEST_F(DbFileCheckTest, FilesThatCrashOrHangTheEngineAreRefusedAndTheOpenDatabaseStays) {
    insert("ann@example.com", "Ann");
    const fs::path sound = root / "sound.klb";
    ASSERT_NO_THROW(data->DbSaveAs(sound));
    auto checked = checkedData(ShortCheckTime);
    ASSERT_TRUE(checked->OpenDatabaseFile(sound));
    const fs::path working = checked->WorkingPath();

    struct Way {
        const char* name;
        std::function<void(const fs::path&)> open;
    };
    const Way ways[] = {
        {"opened as a database file", [&](const fs::path& file) { checked->OpenDatabaseFile(file); }},
        {"copied for reading", [&](const fs::path& file) { checked->DbOpenCopy(file); }},
        {"embedded in a project",
         [&](const fs::path& file) {
             std::string why;
             if (!mail::ReplaceWithEmbeddedDatabase(*checked, embeddedBlock(file), 0, &why))
                 throw db::DbError(db::DbErrorKind::NotADatabase, why);
         }},
    };
    for (const fs::path& damaged : {CrashingFile, HangingFile}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(damaged.filename().string() + ", " + way.name);
            const auto start = std::chrono::steady_clock::now();
            try {
                way.open(damaged);
                ADD_FAILURE() << "the damaged file was taken";
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.kind(), db::DbErrorKind::NotADatabase);
                EXPECT_NE(std::string(e.what()).find("The file is damaged: the database engine"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start,
                      db::CheckTimeLimit(fs::file_size(damaged), ShortCheckTime) + std::chrono::seconds(30));
            EXPECT_TRUE(checked->Ready());
            EXPECT_EQ(checked->WorkingPath(), working);
            EXPECT_TRUE(checked->AddressExists("ann@example.com"));
            EXPECT_EQ(stateFiles(), std::vector<fs::path>{working}) << "only the open database's copy";
        }
    }
}

TEST_F(DbFileCheckTest, WithoutItsCheckerNoFileIsOpenedAndNothingIsLeft) {
    const fs::path sound = root / "sound.klb";
    ASSERT_NO_THROW(data->DbSaveAs(sound));
    auto checked = checkedData(ShortCheckTime, root / "no-checker");
    try {
        checked->OpenDatabaseFile(sound);
        ADD_FAILURE() << "a file was opened unchecked";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbErrorKind::File);
        EXPECT_NE(std::string(e.what()).find("no-checker"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(checked->IsConnected());
    EXPECT_TRUE(stateFiles().empty());
}

TEST(DbFileCheckLimit, GrowsWithTheFile) {
    using std::chrono::seconds;
    EXPECT_EQ(db::CheckTimeLimit(0, seconds(10)), seconds(10));
    EXPECT_EQ(db::CheckTimeLimit(db::CheckBytesPerSecond * 500, seconds(10)), seconds(510));
}

} // namespace
