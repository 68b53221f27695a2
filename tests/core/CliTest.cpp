// corvane-cli end to end: the commands a user scripts, run as a separate process on real files.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Adds nothing to CliFixture; its tests use root, cli and errors as they are.
class CliTest : public corvane::test::CliFixture {};

} // namespace

TEST_F(CliTest, CreateThenShowAsJson) {
    auto db = (root / "x.klb").string();
    ASSERT_EQ(cli("db create '" + db + "' --string-size 250").status, 0) << errors();
    corvane::test::CliRun show = cli("db show '" + db + "' --json");
    ASSERT_EQ(show.status, 0) << errors();
    // rfind at 0 tests a prefix: the JSON must begin with string size 250 and the first captions.
    EXPECT_EQ(show.out.rfind("{\"string_size\":250,\"captions\":[\"Mail Address\",\"Name\",\"field3\"", 0),
              0u)
        << show.out;
    // A new database already holds the Bounced and Unsubscribe groups, both empty, and no records.
    EXPECT_NE(show.out.find("\"Text 3\"],\"groups\":[{\"id\":2147483645,\"name\":\"Bounced\",\"members\":0},"
                            "{\"id\":2147483646,\"name\":\"Unsubscribe\",\"members\":0}],\"records\":[]}"),
              std::string::npos)
        << show.out;
    // Reading never changes the user's file, and the working copy is gone afterwards.
    auto before = fs::last_write_time(db);
    // Run without --json too, so plain output is also checked for not writing the file.
    cli("db show '" + db + "'");
    EXPECT_EQ(fs::last_write_time(db), before);
    // The state folder is empty once the command ends, so no working copy is left.
    EXPECT_TRUE(fs::is_empty(root / "state" / "Corvane"));
}

TEST_F(CliTest, ShowsTheSampleDatabaseByGroupAndMode) {
    const std::string sample = "'" CORVANE_BIN_DIR "/Database/Sample database.klb'";
    corvane::test::CliRun all = cli("db show " + sample + " --json");
    ASSERT_EQ(all.status, 0) << errors();
    // Non-ASCII names appear as UTF-8 text in the JSON, not escaped.
    EXPECT_NE(all.out.find("山田 花子"), std::string::npos);
    EXPECT_NE(all.out.find("François Lefèvre"), std::string::npos);
    corvane::test::CliRun group = cli("db show " + sample + " --group Customers");
    ASSERT_EQ(group.status, 0) << errors();
    // Plain output of one group gives its record count in the heading.
    EXPECT_NE(group.out.find("Records (3):"), std::string::npos) << group.out;
}

TEST_F(CliTest, BadInputIsAUsageErrorAndChangesNothing) {
    auto db = (root / "y.klb").string();
    ASSERT_EQ(cli("db create '" + db + "'").status, 0) << errors();
    // Every case below must leave this file at its size.
    auto size = fs::file_size(db);
    struct Case {
        const char* name;
        std::string args;
    };
    std::ofstream(root / "junk.klb") << "this is not a database";
    // File names a project file cannot hold: opening it again would refuse the whole file.
    std::ofstream(root / "a\rb.pdf") << "%PDF";
    fs::create_directories(root / "page");
    std::ofstream(root / "page" / "index.html") << "<p>x</p>";
    // A line break in a picture name inside the HTML folder.
    std::ofstream(root / "page" / "logo\n.png") << "png";
    const std::string create =
        "project create '" + (root / "p.kly").string() +
        "' --sender-address me@example.com --sender-name Me --recipient a@example.com --subject Hi ";
    const Case cases[] = {
        {"attachment name with a line break", create + "--attach '" + (root / "a\rb.pdf").string() + "'"},
        {"HTML picture name with a line break", create + "--html-dir '" + (root / "page").string() + "'"},
        {"Reply-To with a line break", create + "--reply-to 'r@example.com\r\nBcc: x@example.com'"},
        {"Reply-To with a line separator", create + "--reply-to 'r\u2028@example.com'"},
        {"existing file", "db create '" + db + "'"},
        {"string size not a number", "db create '" + (root / "z.klb").string() + "' --string-size abc"},
        {"unknown display", "db show '" + db + "' --display some"},
        {"unknown group", "db show '" + db + "' --group Nobody"},
        {"missing file", "db show '" + (root / "missing.klb").string() + "'"},
        {"not a database", "db show '" + (root / "junk.klb").string() + "'"},
        {"unknown command", "frobnicate"},
        {"unknown option", "db show '" + db + "' --colour red"},
    };
    // Every case must end with usage code 2 and write something to standard error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli(c.args).status, 2);
        EXPECT_FALSE(errors().empty());
        // Both Reply-To cases, the U+2028 one included, report a line break; the other names with
        // a line break report a control character.
        if (std::string(c.name).find("Reply-To") != std::string::npos) {
            EXPECT_NE(errors().find("cannot go into a mail header: it holds a line break"), std::string::npos)
                << errors();
        } else if (std::string(c.name).find("line break") != std::string::npos) {
            EXPECT_NE(errors().find("holds a control character"), std::string::npos) << errors();
        }
    }
    EXPECT_EQ(fs::file_size(db), size);
    // The failed create with a bad string size leaves no file behind, nor does any failed project
    // create.
    EXPECT_FALSE(fs::exists(root / "z.klb"));
    EXPECT_FALSE(fs::exists(root / "p.kly"));
}

TEST_F(CliTest, AProjectWrittenBeforeItsReplyToFailedIsNoUsageError) {
    // A folder in place of the settings file makes writing the Reply-To setting fail.
    fs::create_directories(root / "data" / "Corvane.ini"); // the settings file cannot be written
    corvane::test::CliRun run =
        cli("project create " + file("p.kly") +
            " --sender-address a@example.com --sender-name A --recipient b@example.com"
            " --subject S --reply-to r@example.com");
    EXPECT_EQ(run.status, 1) << "2 would say that nothing changed";
    EXPECT_NE(errors().find("the project was written"), std::string::npos) << errors();
    // The project file stays, matching the message that it was written.
    EXPECT_TRUE(fs::is_regular_file(root / "p.kly"));
}
