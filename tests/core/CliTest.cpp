// corvane-cli end to end: the commands a user scripts, run as a separate process on real files.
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

struct CliRun {
    int status = -1;
    std::string out;
};

class CliTest : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() / ("corvane-cli-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "data");
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs corvane-cli with a private data folder and state folder; standard error is kept apart.
    CliRun cli(const std::string& args, const std::string& input = {}) {
        std::string command = "XDG_STATE_HOME='" + (root / "state").string() +
                              "' '" CORVANE_BIN_DIR "/corvane-cli' --data-dir '" + (root / "data").string() +
                              "' " + args + " 2>'" + (root / "stderr").string() + "'";
        if (!input.empty()) {
            std::ofstream(root / "stdin") << input;
            command += " <'" + (root / "stdin").string() + "'";
        } else {
            command += " </dev/null";
        }
        CliRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            run.out.append(buffer.data(), n);
        int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return run;
    }
    std::string errors() {
        std::ifstream in(root / "stderr");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST_F(CliTest, CreateThenShowAsJson) {
    auto db = (root / "x.klb").string();
    ASSERT_EQ(cli("db create '" + db + "' --string-size 250").status, 0) << errors();
    CliRun show = cli("db show '" + db + "' --json");
    ASSERT_EQ(show.status, 0) << errors();
    EXPECT_EQ(show.out.rfind("{\"string_size\":250,\"captions\":[\"Mail Address\",\"Name\",\"field3\"", 0),
              0u)
        << show.out;
    EXPECT_NE(show.out.find("\"Text 3\"],\"groups\":[{\"id\":2147483645,\"name\":\"Bounced\",\"members\":0},"
                            "{\"id\":2147483646,\"name\":\"Unsubscribe\",\"members\":0}],\"records\":[]}"),
              std::string::npos)
        << show.out;
    // Reading never changes the user's file, and the working copy is gone afterwards.
    auto before = fs::last_write_time(db);
    cli("db show '" + db + "'");
    EXPECT_EQ(fs::last_write_time(db), before);
    EXPECT_TRUE(fs::is_empty(root / "state" / "Corvane"));
}

TEST_F(CliTest, ShowsTheSampleDatabaseByGroupAndMode) {
    const std::string sample = "'" CORVANE_BIN_DIR "/Database/Sample database.klb'";
    CliRun all = cli("db show " + sample + " --json");
    ASSERT_EQ(all.status, 0) << errors();
    EXPECT_NE(all.out.find("山田 花子"), std::string::npos);
    EXPECT_NE(all.out.find("François Lefèvre"), std::string::npos);
    CliRun group = cli("db show " + sample + " --group Customers");
    ASSERT_EQ(group.status, 0) << errors();
    EXPECT_NE(group.out.find("Records (3):"), std::string::npos) << group.out;
}

TEST_F(CliTest, BadInputIsAUsageErrorAndChangesNothing) {
    auto db = (root / "y.klb").string();
    ASSERT_EQ(cli("db create '" + db + "'").status, 0) << errors();
    auto size = fs::file_size(db);
    struct Case {
        const char* name;
        std::string args;
    };
    std::ofstream(root / "junk.klb") << "this is not a database";
    const Case cases[] = {
        {"existing file", "db create '" + db + "'"},
        {"string size not a number", "db create '" + (root / "z.klb").string() + "' --string-size abc"},
        {"unknown display", "db show '" + db + "' --display some"},
        {"unknown group", "db show '" + db + "' --group Nobody"},
        {"missing file", "db show '" + (root / "missing.klb").string() + "'"},
        {"not a database", "db show '" + (root / "junk.klb").string() + "'"},
        {"unknown command", "frobnicate"},
        {"unknown option", "db show '" + db + "' --colour red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cli(c.args).status, 2);
        EXPECT_FALSE(errors().empty());
    }
    EXPECT_EQ(fs::file_size(db), size);
    EXPECT_FALSE(fs::exists(root / "z.klb"));
}
