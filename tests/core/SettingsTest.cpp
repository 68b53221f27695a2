/*
 * Tests how Settings are loaded from and saved to an ini file, with each test using its own fresh
 * temporary folder. The cases cover defaults for a missing file, a full round trip, the exact file
 * layout with encoded passwords, and keeping keys that Settings does not write. They also cover
 * lenient parsing of odd values, refusing text with line breaks, and the built-in table of
 * defaults. The fixture writes raw bytes, reads the whole file back, and looks up single keys
 * through CIniFile, independently of LoadSettings.
 */
#include "settings/Settings.h"
#include "settings/CIniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace corvane::settings;

namespace {

// Every test gets its own folder, so the ini file starts out missing and tests cannot see each
// other's files.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvane-settings-test-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array and
        // not a string literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_file = m_root / "Corvane.ini";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(m_root, ec);
    }
    void write(const std::string& bytes) const { std::ofstream(m_file, std::ios::binary) << bytes; }
    [[nodiscard]] std::string read() const {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Returns "<missing>" for an absent key, so the tests can tell an absent key from one stored
    // as an empty string.
    [[nodiscard]] std::string stored(std::string_view section, std::string_view key) const {
        CIniFile ini(m_file);
        (void)ini.Load();
        return ini.GetText(section, key, "<missing>");
    }

    fs::path m_root;
    fs::path m_file;
};

} // namespace

// With no file, every field equals the Settings defaults, and loading must not create the file.
TEST_F(SettingsTest, MissingFileGivesDefaults) {
    Settings s = LoadSettings(m_file);
    EXPECT_EQ(s, Settings{});
    EXPECT_EQ(s.popPort, 110);
    EXPECT_EQ(s.authType, 1);
    EXPECT_EQ(s.autoGroupField, -1);
    EXPECT_EQ(s.attachmentAllocationSendIfAttachmentNotFound, 1);
    EXPECT_EQ(s.dateFormat, "%Y-%m-%d");
    EXPECT_EQ(s.font, "Courier");
    EXPECT_EQ(s.fontSize, 12);
    EXPECT_EQ(s.lastMails, 200);
    EXPECT_EQ(s.strFieldSize, 100);
    EXPECT_TRUE(s.startShortcut);
    EXPECT_TRUE(s.showFieldWnd);
    EXPECT_EQ(s.databasePassword, "rivetlamp");
    EXPECT_FALSE(fs::exists(m_file)) << "reading never creates the file";
}

// The values include UTF-8 text and the characters ';' and '='. SaveSettings returns an error
// condition, so false means success. The saved file must be readable and writable by its owner
// only.
TEST_F(SettingsTest, ChangedSettingsRoundTrip) {
    Settings s;
    s.from = "news@example.com";
    s.name = "Caf\xc3\xa9 News";
    s.smtpServer = "smtp.example.com";
    s.popPort = 995;
    s.popSsl = 1;
    s.password = "pop;secret=1";
    s.smtpPassword = "\xe2\x82\xac uro";
    s.smtpAllowUntrustedCert = true;
    s.autoGroupField = 3;
    s.useAllMail = 1;
    s.lastMails = 50;
    s.moveBouncedRecipient = 0;
    s.dateFormat = "%d.%m.%Y";
    s.font = "Monospace";
    s.fontSize = 10;
    s.startShortcut = false;
    s.databaseFind = "\xe6\x97\xa5";
    s.length = true;
    s.showFieldWnd = false;
    s.databasePassword = "other";
    ASSERT_FALSE(SaveSettings(m_file, s));

    EXPECT_EQ(LoadSettings(m_file), s);
    EXPECT_EQ(fs::status(m_file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// The file starts with the WINDOW section, then SETUP, with CRLF line ends and a blank line
// between sections. Passwords are stored encoded, never as the typed text. The sections follow the
// order SETUP, UNSUBSCRIBE, BOUNCED.
TEST_F(SettingsTest, FileLayoutAndEncodedPasswords) {
    Settings s;
    s.password = "abc";
    s.smtpPassword = "xyz";
    s.attachmentAllocationEnabled = 1;
    ASSERT_FALSE(SaveSettings(m_file, s));

    const std::string text = read();
    EXPECT_EQ(text.rfind("[WINDOW]\r\nShowFieldWnd=1\r\n\r\n[SETUP]\r\nlength=0\r\nFrom=\r\nName=\r\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\r\nPassword=362616\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSMTPPassword=a79787\r\n"), std::string::npos);
    EXPECT_EQ(text.find("abc"), std::string::npos);
    EXPECT_LT(text.find("[SETUP]"), text.find("[UNSUBSCRIBE]"));
    EXPECT_LT(text.find("[UNSUBSCRIBE]"), text.find("[BOUNCED]"));

    // Written, but a load always starts with per-record attachments off.
    EXPECT_EQ(stored("SETUP", "AttachmentAllocationEnabled"), "1");
    EXPECT_EQ(LoadSettings(m_file).attachmentAllocationEnabled, 0);
}

// A save must keep keys it does not own, such as the unsubscribe address, password and port, the
// database path, the history text and the server list. It does not add SSL or AllowUntrustedCert
// to UNSUBSCRIBE, yet it does write UseAllMail there. The changes made to those fields in Settings
// therefore do not reach the file.
TEST_F(SettingsTest, KeysOfOtherWritersSurvive) {
    write("[UNSUBSCRIBE]\r\nAddr=pop.example.com\r\nPW=typed\r\nPort=995\r\n"
          "[SETUP]\r\nDefaultDBPath=/data/list.klb\r\n"
          "[SERVERS]\r\nNo=1\r\n0=a,b\r\n"
          "[HISTORY]\r\nAutoBoxText=***\r\n");
    Settings s = LoadSettings(m_file);
    EXPECT_EQ(s.unsubscribeAddr, "pop.example.com");
    EXPECT_EQ(s.unsubscribePw, "typed") << "stored as typed, not encoded";
    EXPECT_EQ(s.unsubscribePort, 995);
    EXPECT_EQ(s.defaultDbPath, "/data/list.klb");
    EXPECT_EQ(s.autoBoxText, "***");

    s.unsubscribeAddr = "changed";
    s.unsubscribeSsl = 1;
    s.unsubscribeAllowUntrustedCert = true;
    s.defaultDbPath = "changed";
    s.autoBoxText = "changed";
    ASSERT_FALSE(SaveSettings(m_file, s));

    struct Row {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Row rows[] = {
        {"UNSUBSCRIBE", "Addr", "pop.example.com"},
        {"UNSUBSCRIBE", "PW", "typed"},
        {"UNSUBSCRIBE", "SSL", "<missing>"},
        {"UNSUBSCRIBE", "AllowUntrustedCert", "<missing>"},
        {"SETUP", "DefaultDBPath", "/data/list.klb"},
        {"HISTORY", "AutoBoxText", "***"},
        {"SERVERS", "0", "a,b"},
        {"UNSUBSCRIBE", "UseAllMail", "0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(stored(row.section, row.key), row.expected) << row.section << "/" << row.key;
}

// A lowercase section name is still read. "abc" gives port 0 and "587x" gives its leading 587. An
// empty date format falls back to the default, an empty font stays empty, and a password that does
// not decode loads as empty.
TEST_F(SettingsTest, ReadingSpecialValues) {
    write("[setup]\r\nPOPPort=abc\r\nSMTPPort=587x\r\nDateFormat=\r\nFont=\r\nStartShortcut=0\r\n"
          "Password=zz\r\n");
    Settings s = LoadSettings(m_file);
    EXPECT_EQ(s.popPort, 0);
    EXPECT_EQ(s.smtpPort, 587);
    EXPECT_EQ(s.dateFormat, "%Y-%m-%d") << "an empty date format keeps the built-in one";
    EXPECT_EQ(s.font, "") << "only a missing font gives the default";
    EXPECT_FALSE(s.startShortcut);
    EXPECT_EQ(s.password, "") << "not an encoded password";
}

// A value containing a line break makes the save report invalid_argument. The old value stays in
// the file, no extra section appears, and the other keys are still written.
TEST_F(SettingsTest, TextWithLineBreakIsNotStored) {
    write("[UNSUBSCRIBE]\r\nUnsubscribeEmailSubjectIncluding=stop\r\n");
    Settings s;
    s.unsubscribeEmailSubjectIncluding = "a\r\n[SERVERS]\r\nNo=99";
    s.from = "kept@example.com";
    EXPECT_EQ(SaveSettings(m_file, s), std::errc::invalid_argument);
    EXPECT_EQ(stored("UNSUBSCRIBE", "UnsubscribeEmailSubjectIncluding"), "stop");
    EXPECT_EQ(stored("SERVERS", "No"), "<missing>");
    EXPECT_EQ(stored("SETUP", "From"), "kept@example.com") << "the rest is saved";
}

// DefaultValue ignores case in both section and key names. It returns nullopt for keys that have
// no default, such as window positions, the server count and a BOUNCED POP3 port. FindKeyInfo also
// reports whether a password is stored encoded or as typed.
TEST(SettingsTableTest, DefaultValues) {
    struct Row {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"SETUP", "POPPort", "110"},
        {"setup", "popport", "110"},
        {"SETUP", "DateFormat", "%Y-%m-%d"},
        {"SETUP", "Font", "Courier"},
        {"SETUP", "FontSize", "12"},
        {"SETUP", "StartShortcut", "1"},
        {"SETUP", "AutoGroupField", "-1"},
        {"SETUP", "Password", ""},
        {"SETUP", "DatabasePassword", "rivetlamp"},
        {"SETUP", "SMTPAllowUntrustedCert", "0"},
        {"SETUP", "DeferRetryWait", "300"},
        {"SETUP", "DeferRetryCount", "2"},
        {"UNSUBSCRIBE", "LastMails", "200"},
        {"UNSUBSCRIBE", "AllowUntrustedCert", "0"},
        {"UNSUBSCRIBE", "ListUnsubscribe", "1"},
        {"UNSUBSCRIBE", "ListUnsubscribeUrl", ""},
        {"dkim", "privatekeyfile", ""},
        {"BOUNCED", "MoveBouncedRecipient", "1"},
        {"WINDOW", "ShowFieldWnd", "1"},
        {"HISTORY", "AutoBoxText", ""},
        {"WINDOW", "MainForm", std::nullopt},
        {"SERVERS", "No", std::nullopt},
        {"BOUNCED", "POPPort", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DefaultValue(row.section, row.key), row.expected) << row.section << "/" << row.key;

    ASSERT_NE(FindKeyInfo("setup", "smtppassword"), nullptr);
    EXPECT_EQ(FindKeyInfo("setup", "smtppassword")->kind, ValueKind::EncodedPassword);
    EXPECT_EQ(FindKeyInfo("UNSUBSCRIBE", "PW")->kind, ValueKind::PlainPassword);
}
