// Initial Setup's rules: a server without a login, a port of the user's choice, when the program counts
// as set up, and the fields that Cancel keeps for the next opening.
#include "LogFolderTest.h"

#include "detect/InitialSetupForm.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace corvane;
using detect::DetectionRow;
using detect::InitialSetupFields;

namespace {

// Fields for a loopback server on a chosen port without a login. The brace list fills the first
// five members in order, leaving both login fields empty.
InitialSetupFields LocalServer() {
    InitialSetupFields fields{"bo@example.org", "Bo", "127.0.0.1", "", ""};
    fields.port = 2525;
    fields.needsLogin = false;
    return fields;
}

// Reads the whole file as text through a temporary stream.
std::string FileText(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

} // namespace

// InitialSetupRows is compared as a whole vector, so both the order and the count of rows matter.
// A fixed port yields three rows on that port. Automatic (port 0) with a login yields the full
// detection table. Without a login it yields four rows, none with the login flag set.
TEST(InitialSetupFormTest, RowsFollowThePortAndTheLogin) {
    struct Case {
        const char* name;
        int port;
        bool login;
        std::vector<DetectionRow> expected;
    };
    const Case cases[] = {
        {"a port, no login", 2525, false, {{2525, 2, false}, {2525, 1, false}, {2525, 0, false}}},
        {"a port with a login", 587, true, {{587, 2, true}, {587, 1, true}, {587, 0, true}}},
        {"automatic with a login: the detection table",
         0,
         true,
         {detect::kDetectionRows.begin(), detect::kDetectionRows.end()}},
        {"automatic without a login: the usual ports, none authenticating",
         0,
         false,
         {{587, 2, false}, {587, 1, false}, {465, 1, false}, {25, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitialSetupFields fields = LocalServer();
        fields.port = c.port;
        fields.needsLogin = c.login;
        EXPECT_EQ(detect::InitialSetupRows(fields), c.expected);
    }
}

TEST(InitialSetupFormTest, NoLoginNeedsNoCredentialsAndCountsAsSetUp) {
    InitialSetupFields fields = LocalServer();
    // An empty optional means the fields are enough. Without a login, no user ID is needed.
    EXPECT_FALSE(detect::CheckInitialSetup(fields));
    fields.needsLogin = true; // the same fields for a server with a login lack the user ID
    ASSERT_TRUE(detect::CheckInitialSetup(fields));
    EXPECT_EQ(detect::CheckInitialSetup(fields)->field, detect::SetupFieldProblem::Field::UserId);

    servers::ServerEntry entry;
    entry.smtpUserName = "old";
    entry.smtpPassword = "old";
    entry.userId = "pop";
    // Applying the setup copies the server and port and sets connection and auth types to 0. It
    // also clears the stored SMTP name and password, because this server takes no login.
    detect::ApplyInitialSetup(entry, {true, 2525, 0, false}, LocalServer());
    EXPECT_EQ(std::tie(entry.smtpServer, entry.smtpPort, entry.smtpConnectionType, entry.smtpAuthType),
              std::make_tuple("127.0.0.1", 2525, 0, 0));
    EXPECT_EQ(entry.smtpUserName + entry.smtpPassword, "");
    EXPECT_EQ(entry.userId, "pop"); // the POP3 login is not the SMTP one's to clear
    // The server and sender are filled, so no further setup is needed.
    EXPECT_FALSE(detect::NeedsInitialSetup(entry));

    struct Case {
        const char* name;
        std::string servers::ServerEntry::*emptied;
        bool needed;
    };
    // Each case starts from a copy of the applied entry with both credentials set, then empties
    // one field. Only the server and the sender address make setup needed.
    const Case cases[] = {
        {"no SMTP server", &servers::ServerEntry::smtpServer, true},
        {"no sender address", &servers::ServerEntry::from, true},
        {"no SMTP user name", &servers::ServerEntry::smtpUserName, false},
        {"no SMTP password", &servers::ServerEntry::smtpPassword, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        servers::ServerEntry complete = entry;
        complete.smtpUserName = complete.smtpPassword = "x";
        complete.*c.emptied = "";
        EXPECT_EQ(detect::NeedsInitialSetup(complete), c.needed);
    }
}

// Gives each test its own folder in `root`.
class InitialSetupKeptTest : public test::LogFolderTest {};

TEST_F(InitialSetupKeptTest, CancelKeepsTheFieldsUntilTheSetUpIsSaved) {
    const std::filesystem::path file = root / "Corvane.ini";
    // The stored SMTP server is empty, so the form opens with automatic ports and a login.
    std::ofstream(file) << "[SETUP]\r\nFrom=old@example.org\r\nSMTPServer=\r\nEncode=3\r\n";
    settings::Settings settings = settings::LoadSettings(file);

    // Nothing kept: the standard server, with a login and the usual ports while no server is stored.
    InitialSetupFields shown = detect::InitialSetupStart(file, settings);
    EXPECT_EQ(shown.from, "old@example.org");
    EXPECT_EQ(shown.port, 0);
    EXPECT_TRUE(shown.needsLogin);

    InitialSetupFields typed{"bo@example.org", "Bo 顧客", "smtp.example.org", "bo", "pass word 7"};
    typed.port = 2525;
    typed.needsLogin = false; // unticked after typing: what was typed stays
    typed.allowUntrustedCert = true;
    // KeepInitialSetupFields returns something that tests false on success. The kept fields then
    // come back whole on the next start.
    ASSERT_FALSE(detect::KeepInitialSetupFields(file, typed));
    EXPECT_EQ(detect::InitialSetupStart(file, settings), typed);
    EXPECT_EQ(FileText(file).find("pass word 7"), std::string::npos) << "a password in the clear";
    // The kept fields are stored apart from the settings, which LoadSettings reads unchanged.
    EXPECT_EQ(settings::LoadSettings(file), settings) << "the kept fields are not the settings";

    // After dropping the kept fields, the form opens from the settings again, and other keys such
    // as Encode stay in the file.
    ASSERT_FALSE(detect::DropInitialSetupFields(file));
    EXPECT_EQ(detect::InitialSetupStart(file, settings).from, "old@example.org");
    EXPECT_EQ(settings::LoadSettings(file).encode, 3);

    // A stored server without a login opens as one.
    settings.smtpServer = "127.0.0.1";
    settings.smtpPort = 2525;
    settings.smtpAuthType = 0;
    shown = detect::InitialSetupStart(file, settings);
    EXPECT_EQ(shown.port, 2525);
    EXPECT_FALSE(shown.needsLogin);
}
