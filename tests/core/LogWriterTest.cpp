/*
 * Tests the log writer's free functions: AppendLogLine stamps a line with a time, appends it to a
 * file while the log switch is on and hands it to the registered observer; ResetLogFile deletes
 * the file; SeparateLogName and CopySeparateLog make a per-run copy. The switch and the observer
 * are set through free functions, not through an object, so every test depends on the fixture's
 * SetUp and TearDown putting them back. SetUp forces TZ to UTC so that a fixed time gives the same
 * stamp on any machine. TearDown restores the caller's TZ.
 */
#include "app/LogWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace corvane::app;

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kFixedTime = 1700000000;

// Keeps every reported line and counts errors and clears, so tests can check what reached the
// screen apart from what reached the file.
struct RecordingObserver : LogObserver {
    void logLine(std::string_view line) override { lines.emplace_back(line); }
    void logError(const std::string& /*reason*/) override { ++errors; }
    void logCleared() override { ++clears; }

    std::vector<std::string> lines;
    int errors = 0;
    int clears = 0;
};

class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the X's in place, so the pattern must be a writable array, not a string
        // literal.
        char pattern[] = "/tmp/corvane-log-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_log = m_root / "log.txt";
        // The caller's TZ is saved here so TearDown can put it back, or unset it if there was
        // none.
        if (const char* tz = std::getenv("TZ"))
            m_savedTz = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        // Each test starts with the switch on and this fixture's observer registered; tests that
        // change either rely on TearDown to reset them.
        SetLogObserver(&m_observer);
        SetLogSwitch(true);
    }
    void TearDown() override {
        SetLogObserver(nullptr);
        SetLogSwitch(false);
        if (m_savedTz)
            ::setenv("TZ", m_savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // Binary mode keeps the bytes as written, so the tests can check that lines end in a line feed
    // alone.
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_root;
    fs::path m_log;
    RecordingObserver m_observer;
    std::optional<std::string> m_savedTz;
};

} // namespace

// A text that already ends in a line feed keeps it: the file gets an empty line after it, and the
// observer gets the text with that line feed but without the line's own terminator.
TEST_F(LogWriterTest, LinesCarryTheTimeStampAndOnlyALineFeed) {
    AppendLogLine(m_log, "Connected to SMTP server.", kFixedTime);
    AppendLogLine(m_log, "error text\n", kFixedTime + 1);
    EXPECT_EQ(read(m_log), "14.11.2023 22:13:20 / Connected to SMTP server.\n"
                           "14.11.2023 22:13:21 / error text\n\n");
    EXPECT_EQ(m_observer.lines, (std::vector<std::string>{"14.11.2023 22:13:20 / Connected to SMTP server.",
                                                          "14.11.2023 22:13:21 / error text\n"}));
    struct stat info {};
    ASSERT_EQ(::stat(m_log.c_str(), &info), 0);
    // The log file is expected to be readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(m_observer.errors, 0);
}

TEST_F(LogWriterTest, SwitchOffWritesNoFileButStillReportsTheLine) {
    SetLogSwitch(false);
    AppendLogLine(m_log, "only on screen", kFixedTime);
    EXPECT_FALSE(fs::exists(m_log));
    EXPECT_EQ(m_observer.lines, std::vector<std::string>{"14.11.2023 22:13:20 / only on screen"});

    // With the observer detached, the line still reaches the file, and the old observer's count
    // stays at one.
    SetLogObserver(nullptr);
    SetLogSwitch(true);
    AppendLogLine(m_log, "no observer", kFixedTime);
    EXPECT_EQ(read(m_log), "14.11.2023 22:13:20 / no observer\n");
    EXPECT_EQ(m_observer.lines.size(), 1u);
}

// The folder does not exist, so the first write fails. The error is reported once, the switch
// turns itself off, and the second line goes to the screen alone.
TEST_F(LogWriterTest, UnwritableLogReportsOnceAndSwitchesOff) {
    fs::path unwritable = m_root / "missing folder" / "log.txt";
    AppendLogLine(unwritable, "first");
    AppendLogLine(unwritable, "second");
    EXPECT_EQ(m_observer.errors, 1);
    EXPECT_FALSE(LogSwitch());
    EXPECT_EQ(m_observer.lines.size(), 2u) << "lines still reach the screen";

    SetLogSwitch(true); // the next run tries again
    AppendLogLine(m_log, "next run", kFixedTime);
    EXPECT_EQ(read(m_log), "14.11.2023 22:13:20 / next run\n");
    EXPECT_EQ(m_observer.errors, 1);
}

// Two threads each write 500 lines to one file; all 1000 must match the whole-line pattern, so no
// line may be split or interleaved with another.
TEST_F(LogWriterTest, ConcurrentWritersProduceWholeLines) {
    constexpr int kLinesPerThread = 500;
    auto writer = [this](char id) {
        for (int i = 0; i < kLinesPerThread; ++i)
            AppendLogLine(m_log, std::string(40, id) + " " + std::to_string(i));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    std::istringstream lines(read(m_log));
    const std::regex whole(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d / (a{40}|b{40}) \d+)");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        ASSERT_TRUE(std::regex_match(line, whole)) << "line " << count << ": " << line;
    EXPECT_EQ(count, 2 * kLinesPerThread);
    EXPECT_EQ(m_observer.lines.size(), 2u * kLinesPerThread);
}

TEST_F(LogWriterTest, ResetDeletesTheFileAndClearsTheWindow) {
    AppendLogLine(m_log, "old run");
    EXPECT_TRUE(ResetLogFile(m_log));
    EXPECT_FALSE(fs::exists(m_log));
    // Deleting a file that is already gone still counts as success and still clears the window, so
    // clears ends at two.
    EXPECT_TRUE(ResetLogFile(m_log)) << "missing file is fine";
    EXPECT_EQ(m_observer.clears, 2);
}

TEST_F(LogWriterTest, AFileRemovedMeanwhileIsCreatedAnewAndEachPathGetsItsLines) {
    AppendLogLine(m_log, "first", kFixedTime);
    fs::remove(m_log);
    AppendLogLine(m_log, "after removal", kFixedTime);
    EXPECT_EQ(read(m_log), "14.11.2023 22:13:20 / after removal\n");
    AppendLogLine(m_root / "other.txt", "elsewhere", kFixedTime);
    AppendLogLine(m_log, "back", kFixedTime);
    EXPECT_EQ(read(m_log), "14.11.2023 22:13:20 / after removal\n14.11.2023 22:13:20 / back\n");
    EXPECT_EQ(read(m_root / "other.txt"), "14.11.2023 22:13:20 / elsewhere\n");
    EXPECT_EQ(m_observer.errors, 0);
}

TEST_F(LogWriterTest, SeparateCopy) {
    // tm_mon counts from zero, so 2 becomes 03 in the name, which has the form year month day, a
    // dash, then hour and minute.
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 9;
    EXPECT_EQ(SeparateLogName(when), "20240305-0709.txt");

    fs::path folder = m_root / "copies";
    fs::create_directory(folder);
    EXPECT_FALSE(CopySeparateLog(m_log, folder, when)) << "no log yet";

    AppendLogLine(m_log, "first run", kFixedTime);
    ASSERT_TRUE(CopySeparateLog(m_log, folder.string() + "//", when)) << "trailing separators";
    AppendLogLine(m_log, "second run", kFixedTime);
    // The name carries no seconds, so a copy within the same minute overwrites the earlier one;
    // the folder holds one file.
    ASSERT_TRUE(CopySeparateLog(m_log, folder, when)) << "same minute replaces";
    EXPECT_EQ(read(folder / "20240305-0709.txt"), read(m_log));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    EXPECT_FALSE(CopySeparateLog(m_log, m_root / "missing", when));
    // An empty location means no copy is made.
    EXPECT_FALSE(CopySeparateLog(m_log, "", when)) << "no location set";
}
