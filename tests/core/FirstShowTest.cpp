// The first show of the main window: what it opens, whether it offers the initial set-up, and the start
// screen's one settings key.
#include "settings/FirstShow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace corvane::settings;

namespace {

// Fills the sender, server, user and password, with the start-screen flag chosen by the caller.
Settings CompleteServer(bool startShortcut) {
    Settings settings;
    settings.from = "info@example.com";
    settings.smtpServer = "smtp.example.com";
    settings.smtpUserName = "info";
    settings.smtpPassword = "pw";
    settings.startShortcut = startShortcut;
    return settings;
}

} // namespace

// A project argument yields a plan that holds only that path, and arguments that start with - are
// skipped. Without a project, the third flag asks for set-up when the sender or the server is
// empty, and the fourth follows startShortcut. noServer is built with false to show that set-up
// and the start-screen flag are decided separately.
TEST(FirstShowTest, PlanTable) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        Settings settings;
        FirstShowPlan expected;
    };
    Settings noFrom = CompleteServer(true);
    noFrom.from.clear();
    Settings noServer = CompleteServer(false);
    noServer.smtpServer.clear();
    Settings noUser = CompleteServer(true);
    noUser.smtpUserName.clear();
    Settings noPassword = CompleteServer(true);
    noPassword.smtpPassword.clear();
    const std::vector<Row> rows = {
        {"project on the command line, nothing else", {"Mail 顧客.kmp"}, Settings{}, {"Mail 顧客.kmp"}},
        {"options are passed over", {"-x", "a.kmp"}, Settings{}, {"a.kmp"}},
        {"complete server, start screen", {}, CompleteServer(true), {{}, true, false, true}},
        {"complete server, no start screen", {}, CompleteServer(false), {{}, true, false, false}},
        {"defaults: set-up, then start screen", {}, Settings{}, {{}, true, true, true}},
        {"no sender address", {}, noFrom, {{}, true, true, true}},
        {"no SMTP server", {}, noServer, {{}, true, true, false}},
        // A server that takes mail without a login is as set up as one with a login.
        {"no SMTP user", {"-only-an-option"}, noUser, {{}, true, false, true}},
        {"no SMTP password", {}, noPassword, {{}, true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PlanFirstShow(row.arguments, row.settings), row.expected);
    }
}

TEST(FirstShowTest, StartShortcutIsTheOnlyKeyWritten) {
    fs::path folder =
        fs::temp_directory_path() / ("corvane-firstshow-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    fs::path file = folder / "Corvane.ini";
    // The file uses CRLF line ends and has another section, so the test can check that writing the
    // flag leaves the rest of the file intact.
    std::ofstream(file) << "[SETUP]\r\nEncode=3\r\nStartShortcut=1\r\n\r\n[WINDOW]\r\nMainForm=1,2,3,4,1\r\n";
    // The store is expected to return false, and the new value is then read back from the file.
    ASSERT_FALSE(StoreStartShortcut(file, false));
    EXPECT_FALSE(LoadSettings(file).startShortcut);
    EXPECT_EQ(LoadSettings(file).encode, 3);
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_NE(text.str().find("MainForm=1,2,3,4,1"), std::string::npos);
    ASSERT_FALSE(StoreStartShortcut(file, true));
    EXPECT_TRUE(LoadSettings(file).startShortcut);
    fs::remove_all(folder);
}
