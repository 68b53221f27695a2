// A database file from the user that crashes or hangs the engine is refused before the engine attaches it
// in our process: opened as a .klb, copied for reading, or embedded in a project. The database that was
// open stays open and no working copy is left behind.
#include "DbFixture.h"
#include "db/fb/Database.h"
#include "mail/ProjectFile.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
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

// The long part of an opening runs on another thread: the open database stays usable meanwhile, and a stop
// at any step (or a file the engine reads but that holds no recipients) leaves it as it was, with no copy.
TEST_F(DbFileCheckTest, APreparedOpeningLeavesTheOpenDatabaseUsableAndStopsCleanly) {
    insert("ann@example.com", "Ann");
    const fs::path sound = root / "sound.klb";
    ASSERT_NO_THROW(data->DbSaveAs(sound));
    // The real checker, or a hang while the file "slow" exists.
    const fs::path checker = root / "checker.sh";
    std::ofstream(checker) << "#!/bin/sh\n[ -e '" << (root / "slow").string()
                           << "' ] && exec sleep 60\nexec '" << CORVANE_BIN_DIR
                           << "/corvane-dbcheck' \"$@\"\n";
    fs::permissions(checker, fs::perms::owner_all);
    auto checked = checkedData(std::chrono::seconds(120), checker);
    ASSERT_TRUE(checked->OpenDatabaseFile(sound));
    const fs::path working = checked->WorkingPath();
    const fs::path foreign = root / "foreign.fdb"; // a database of the engine, not a recipient database
    db::fb::ConnectParams params;
    params.password = "rivetlamp";
    db::fb::Database::create(foreign, params, 8192, "UTF8").detach();

    struct Case {
        const char* name;
        fs::path file;
        bool slow;            ///< the check hangs until stopped
        db::OpenStage stopAt; ///< the step whose first report stops the preparation
        bool stopSet;         ///< whether it is stopped at all
        db::DbErrorKind failure;
    };
    const Case cases[] = {
        {"stopped while copying", sound, false, db::OpenStage::Copying, true, db::DbErrorKind::Stopped},
        {"stopped while the check hangs", sound, true, db::OpenStage::Checking, true,
         db::DbErrorKind::Stopped},
        {"not a recipient database", foreign, false, {}, false, db::DbErrorKind::NotADatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.slow)
            std::ofstream(root / "slow") << "";
        std::atomic<bool> stop{false};
        std::atomic<bool> checking{false};
        db::OpenControl control;
        control.stop = &stop;
        control.progress = [&](db::OpenStage stage, int) {
            checking = checking || stage == db::OpenStage::Checking;
            if (c.stopSet && stage == c.stopAt && !c.slow)
                stop = true;
        };
        auto preparing = std::async(std::launch::async, [&] {
            try {
                (void)checked->PrepareDatabaseFile(c.file, control);
            } catch (const db::DbError& e) {
                return e.kind();
            }
            return db::DbErrorKind::NotOpen; // nothing failed
        });
        if (c.slow) {
            while (!checking)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The hanging check does not hold the database: it answers at once.
            EXPECT_TRUE(checked->AddressExists("ann@example.com"));
            EXPECT_EQ(checked->CountRecords(), 1);
            EXPECT_EQ(preparing.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
            const auto stopped = std::chrono::steady_clock::now();
            stop = true;
            ASSERT_EQ(preparing.wait_for(std::chrono::seconds(5)), std::future_status::ready);
            EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
            fs::remove(root / "slow");
        }
        EXPECT_EQ(preparing.get(), c.failure);
        EXPECT_TRUE(checked->Ready());
        EXPECT_EQ(checked->WorkingPath(), working);
        EXPECT_EQ(checked->CurrentFilePath(), sound);
        EXPECT_TRUE(checked->AddressExists("ann@example.com"));
        EXPECT_EQ(stateFiles(), std::vector<fs::path>{working}) << "only the open database's copy";
    }
}

TEST(DbFileCheckLimit, GrowsWithTheFile) {
    using std::chrono::seconds;
    EXPECT_EQ(db::CheckTimeLimit(0, seconds(10)), seconds(10));
    EXPECT_EQ(db::CheckTimeLimit(db::CheckBytesPerSecond * 500, seconds(10)), seconds(510));
}

} // namespace
