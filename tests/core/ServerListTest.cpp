// The server list in the settings file, its line format, and the effective settings of a transmission.
#include "servers/ServerList.h"
#include "servers/EffectiveServerSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using corvane::servers::ServerEntry;
using corvane::servers::ServerList;
using corvane::settings::CIniFile;

namespace {

// Sets all thirteen values a server line stores, each to a value other than its default, so a
// round trip that loses a field is detected.
ServerEntry fullEntry() {
    ServerEntry e;
    e.name = "Ann";
    e.from = "ann@example.com";
    e.smtpServer = "smtp.example.com";
    e.popServer = "pop.example.com";
    e.userId = "ann";
    e.password = "abc";
    e.smtpPort = 587;
    e.smtpVerifMethod = 1;
    e.smtpAuthType = 5;
    e.smtpUserName = "ann@example.com";
    e.smtpPassword = "\xff\x80";
    e.smtpConnectionType = 2;
    e.replyTo = "reply@example.com";
    return e;
}

// The settings file is unique per process and deleted after each test.
class ServerListFileTest : public ::testing::Test {
protected:
    fs::path file = fs::temp_directory_path() / ("corvane-servers-" + std::to_string(::getpid()) + ".ini");
    void TearDown() override { fs::remove(file); }
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
};

} // namespace

// Fields appear in a fixed order and both passwords are written encoded. An empty entry shows the
// defaults: port 25, verification -1, auth 0, connection 0, with empty passwords left empty.
TEST(ServerListTest, WritesThirteenValuesWithEncodedPasswords) {
    EXPECT_EQ(
        ServerList::FormatLine(fullEntry()),
        "Ann,ann@example.com,smtp.example.com,pop.example.com,ann,362616,587,1,5,ann@example.com,08ff,2,"
        "reply@example.com");
    EXPECT_EQ(ServerList::FormatLine(ServerEntry()), ",,,,,,25,-1,0,,,0,");
}

// Every change must survive FormatLine followed by ParseLine, so commas and quotes inside values
// have to be quoted or escaped.
TEST(ServerListTest, EntriesSurviveTheLine) {
    struct Row {
        const char* name;
        std::function<void(ServerEntry&)> change;
    };
    const Row rows[] = {
        {"every field", [](ServerEntry&) {}},
        {"a new entry", [](ServerEntry& e) { e = ServerEntry(); }},
        {"a comma in a name", [](ServerEntry& e) { e.name = "Smith, John"; }},
        {"quotes", [](ServerEntry& e) { e.replyTo = "\"Ann\" <a@b>, x"; }},
        {"a value starting with a quote", [](ServerEntry& e) { e.userId = "\"quoted"; }},
        {"negative numbers", [](ServerEntry& e) { e.smtpVerifMethod = -1; }},
    };
    for (const Row& row : rows) {
        ServerEntry e = fullEntry();
        row.change(e);
        // Fields outside the line are not stored: compare what the line holds.
        ServerEntry read = ServerList::ParseLine(ServerList::FormatLine(e));
        EXPECT_EQ(read, e) << row.name << ": " << ServerList::FormatLine(e);
    }
}

// ParseLine gives missing values their defaults, reads a quoted empty as empty, and reads only the
// leading digits of a number ("465x" gives 465). Values past the thirteenth are ignored.
TEST(ServerListTest, ReadsShortAndHandWrittenLines) {
    struct Row {
        const char* name;
        std::string line;
        std::function<void(ServerEntry&)> expected; // applied to a new entry
    };
    const Row rows[] = {
        {"three values", "n,f,s",
         [](ServerEntry& e) {
             e.name = "n";
             e.from = "f";
             e.smtpServer = "s";
         }},
        {"a missing key", R"("","","","","","","","","","","","","")", [](ServerEntry&) {}},
        {"quoted values", R"("n","f")",
         [](ServerEntry& e) {
             e.name = "n";
             e.from = "f";
         }},
        {"an unclosed quote", "\"n,f",
         [](ServerEntry& e) {
             e.name = "n";
             e.from = "f";
         }},
        {"numbers with junk", ",,,,,,465x,0,4,,,1",
         [](ServerEntry& e) {
             e.smtpPort = 465;
             e.smtpVerifMethod = 0;
             e.smtpAuthType = 4;
             e.smtpConnectionType = 1;
         }},
        {"more than thirteen values", ",,,,,,,,,,,,r,extra", [](ServerEntry& e) { e.replyTo = "r"; }},
    };
    for (const Row& row : rows) {
        ServerEntry expected;
        row.expected(expected);
        EXPECT_EQ(ServerList::ParseLine(row.line), expected) << row.name;
    }
}

TEST_F(ServerListFileTest, DeletingAndSavingRewritesTheKeys) {
    std::string text = "[SETUP]\r\nName=keep\r\n[SERVERS]\r\nNo=5\r\n";
    for (int i = 0; i < 5; ++i)
        text += std::to_string(i) + "=n" + std::to_string(i) + ",f,s\r\n";
    write(text);
    ServerList list;
    list.LoadFile(file);
    ASSERT_EQ(list.Count(), 5);
    // Removing index 3 shifts the entry at 4 down, so index 4 is then out of range and the second
    // Remove fails.
    ASSERT_TRUE(list.Remove(3));
    EXPECT_FALSE(list.Remove(4));
    std::string why;
    ASSERT_TRUE(list.SaveFile(file, &why)) << why;

    CIniFile ini(file);
    ini.Load();
    // Saving rewrites the count and renumbers the keys, drops the stale key 4, and formats each
    // entry in full.
    EXPECT_EQ(ini.GetInt("SERVERS", "No"), 4);
    EXPECT_EQ(ini.GetText("SERVERS", "3"), "n4,f,s,,,,25,-1,0,,,0,");
    EXPECT_EQ(ini.GetText("SERVERS", "4", "missing"), "missing");
    // Sections other than SERVERS are kept as they were.
    EXPECT_EQ(ini.GetText("SETUP", "Name"), "keep");
    // The saved file allows only owner read and write.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// The loaded count comes from No, capped at 100; a missing or negative No gives 0 even though key
// 99 exists.
TEST_F(ServerListFileTest, LimitsOfTheList) {
    struct Row {
        const char* name;
        std::string no;
        int entries;
    };
    const Row rows[] = {
        {"no count", "", 0},
        {"negative count", "No=-3\r\n", 0},
        {"a hundred", "No=100\r\n", 100},
        {"more than a hundred", "No=150\r\n", 100},
    };
    for (const Row& row : rows) {
        write("[SERVERS]\r\n" + row.no + "99=last,f,s\r\n");
        ServerList list;
        list.LoadFile(file);
        EXPECT_EQ(list.Count(), row.entries) << row.name;
        if (row.entries == 100) {
            EXPECT_EQ(list.At(99).name, "last") << row.name;
            // Keys below 99 are absent, and each reads as a default entry.
            EXPECT_EQ(list.At(0), ServerEntry()) << row.name << ": a missing key reads as a new entry";
        }
    }
    ServerList list;
    // Adding stops at AddLimit entries, one fewer than a loaded file may hold.
    for (int i = 0; i < ServerList::AddLimit; ++i)
        ASSERT_TRUE(list.Add(fullEntry()));
    EXPECT_FALSE(list.Add(fullEntry())) << "no more than 99 entries can be added";
    EXPECT_EQ(list.Count(), 99);
}

// Project values replace the standard server, POP server, user id and password only when they are
// non-empty; the project's port and SMTP user name are never used.
TEST(EffectiveServerSettingsTest, ProjectValuesWinWhereSet) {
    ServerEntry standard = fullEntry();
    corvane::mail::ProjectServerSettings project;
    project.smtpPort = 1;          // never taken from the project
    project.smtpUserName = "proj"; // never taken from the project
    EXPECT_EQ(corvane::servers::EffectiveServerSettings(standard, project), standard)
        << "empty project values";

    project.smtpServer = "smtp.project";
    project.popServer = "pop.project";
    project.userId = "puser";
    project.password = "ppass";
    ServerEntry expected = standard;
    expected.smtpServer = "smtp.project";
    expected.popServer = "pop.project";
    expected.userId = "puser";
    expected.password = "ppass";
    EXPECT_EQ(corvane::servers::EffectiveServerSettings(standard, project), expected);

    // The standard entry goes through the settings values field for field.
    standard.popPort = 995;
    standard.popSsl = 1;
    standard.authType = 3;
    corvane::settings::Settings settings;
    corvane::servers::SetStandardServerEntry(settings, standard);
    EXPECT_EQ(corvane::servers::StandardServerEntry(settings), standard);
}
