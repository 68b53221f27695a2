// corvane-cli refuses a database file that crashes or hangs the engine (exit 2, within the check's time
// limit), as a .klb and inside a project, and leaves nothing in the state folder. Runs killed with SIGKILL
// leave working copies and temporary folders; the next command removes the folders and keeps each copy
// aside, saying where, once; a live run's files and a copy a run journal names are not touched.
#include "CliRunner.h"
#include "db/DbFileCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using corvane::test::CliFixture;
namespace fs = std::filesystem;

namespace {

const fs::path Data = CORVANE_TEST_DATA;

class CliDamagedDatabaseTest : public CliFixture {
protected:
    fs::path state() const { return root / "state" / "Corvane"; }
    std::vector<fs::path> entries(const fs::path& folder) const {
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            found.push_back(it->path());
        return found;
    }
    // A project p.kly carrying the database `file` in place of the one it was made with.
    void makeProjectCarrying(const fs::path& file) {
        fs::remove(root / "r.klb");
        fs::remove(root / "p.kly");
        ASSERT_EQ(cli("db create " + this->file("r.klb")).status, 0) << errors();
        ASSERT_EQ(cli("project create " + this->file("p.kly") +
                      " --sender-address me@example.com --sender-name Me --recipient a@example.com"
                      " --subject Hi --db " +
                      this->file("r.klb"))
                      .status,
                  0)
            << errors();
        std::string project = read(root / "p.kly");
        const size_t tag = project.find("DBYH");
        ASSERT_NE(tag, std::string::npos);
        const auto* le = reinterpret_cast<const unsigned char*>(project.data() + tag + 4);
        const size_t length = le[0] | le[1] << 8 | le[2] << 16 | static_cast<size_t>(le[3]) << 24;
        const std::string database = read(file);
        const auto n = static_cast<std::uint32_t>(database.size());
        project.replace(tag + 4, 4 + length,
                        std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)} + database);
        std::ofstream(root / "p.kly", std::ios::binary | std::ios::trunc) << project;
    }
};

TEST_F(CliDamagedDatabaseTest, FilesThatCrashOrHangTheEngineAreRefusedWithExitTwo) {
    const auto limit = corvane::db::CheckTimeLimit(2'000'000, corvane::db::DbCheckSettings{}.baseTime);
    struct Case {
        const char* name;
        const char* fixture;
        const char* command; ///< run on the file (a .klb) or on a project carrying it (p.kly)
    };
    const Case cases[] = {
        {"db show, crash", "klb-data-page-bits-flipped-crashes-engine.klb", "db show"},
        {"project show, crash", "klb-data-page-bits-flipped-crashes-engine.klb", "project show"},
        {"db show, hang", "klb-data-page-bits-flipped-hangs-engine.klb", "db show"},
        {"send, hang", "klb-data-page-bits-flipped-hangs-engine.klb", "send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = file(c.fixture);
        if (std::string(c.command) != "db show") {
            makeProjectCarrying(Data / c.fixture);
            target = file("p.kly");
        } else {
            fs::copy_file(Data / c.fixture, root / c.fixture, fs::copy_options::overwrite_existing);
        }
        const auto start = std::chrono::steady_clock::now();
        auto run = cli(std::string(c.command) + " " + target);
        EXPECT_EQ(run.status, 2) << errors();
        EXPECT_NE(errors().find("The file is damaged: the database engine"), std::string::npos) << errors();
        EXPECT_LT(std::chrono::steady_clock::now() - start, limit + std::chrono::seconds(30));
        EXPECT_TRUE(entries(state()).empty()) << "the state folder holds " << entries(state()).size();
    }
}

TEST_F(CliDamagedDatabaseTest, AFileTheEngineRefusesToAttachLeavesNoCopyBehind) {
    // Passes the check before opening, then the engine refuses it at the attachment (a damaged record).
    const char* fixture = "klb-record-compression-damaged-refused-at-attach.klb";
    fs::copy_file(Data / fixture, root / fixture);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto run = cli("db show " + file(fixture));
        EXPECT_EQ(run.status, 2) << errors();
        EXPECT_NE(errors().find("cannot be read as a recipient database"), std::string::npos) << errors();
        EXPECT_EQ(errors().find("was kept as"), std::string::npos) << "no leftovers message: " << errors();
        EXPECT_TRUE(entries(state()).empty()) << "the state folder holds " << entries(state()).size();
    }
}

TEST_F(CliDamagedDatabaseTest, AnIndexThatHidesARecordIsRebuiltInTheCopyAndEveryRecordIsShown) {
    // One flipped bit in the primary index: a walk along it finds 499 of the 500 records, and the engine's
    // own validation finds nothing wrong.
    const char* fixture = "klb-index-page-one-bit-flipped-hides-a-record.klb";
    fs::copy_file(Data / fixture, root / fixture);
    const std::string before = read(root / fixture);
    const std::string notice = "its index PK_MAILS found 499 of the 500 rows of MAILS";

    auto run = cli("--json db show " + file(fixture) + " --display all");
    EXPECT_EQ(run.status, 0) << errors();
    size_t records = 0;
    for (size_t at = run.out.find("\"sent\":"); at != std::string::npos;
         at = run.out.find("\"sent\":", at + 1))
        ++records;
    EXPECT_EQ(records, 500U);
    EXPECT_NE(errors().find(notice), std::string::npos) << errors();
    EXPECT_EQ(read(root / fixture), before) << "the user's file is not touched";

    makeProjectCarrying(Data / fixture);
    run = cli("project show " + file("p.kly"));
    EXPECT_EQ(run.status, 0) << errors();
    EXPECT_NE(run.out.find("Records: 500"), std::string::npos) << run.out;
    EXPECT_NE(errors().find(notice), std::string::npos) << errors();
    EXPECT_TRUE(entries(state()).empty()) << "the state folder holds " << entries(state()).size();
}

TEST_F(CliDamagedDatabaseTest, KilledRunsLeaveNothingTheNextCommandDoesNotFind) {
    // A server that takes the connection and never greets: the send waits with its files in place.
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(server, 8), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(cli("settings set SETUP SMTPServer 127.0.0.1").status, 0);
    ASSERT_EQ(cli("settings set SETUP SMTPPort " + std::to_string(ntohs(address.sin_port))).status, 0);
    ASSERT_EQ(cli("db create " + file("r.klb")).status, 0) << errors();
    ASSERT_EQ(cli("project create " + file("p.kly") +
                  " --sender-address me@example.com --sender-name Me --recipient a@example.com --subject Hi"
                  " --db " +
                  file("r.klb"))
                  .status,
              0)
        << errors();
    // The runs get a temporary folder of their own, so that only their folders are looked at.
    const fs::path temp = root / "tmp";
    fs::create_directories(temp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    const fs::path ours = temp / ("corvane-" + std::to_string(::getuid()));
    auto folders = [&] {
        std::vector<fs::path> cli;
        for (const auto& entry : entries(ours))
            if (entry.filename().string().rfind("cli-", 0) == 0)
                cli.push_back(entry);
        return cli;
    };
    auto waiting = [&](size_t copies) {
        return eventually([&] { return entries(state()).size() >= copies && folders().size() >= copies; });
    };

    const pid_t first = start({"send", (root / "p.kly").string()});
    ASSERT_TRUE(waiting(1));
    const pid_t second = start({"send", (root / "p.kly").string()});
    ASSERT_TRUE(waiting(2));
    const std::vector<fs::path> copies = entries(state());
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);

    // The second run lives: its copy and folder stay; the first run's are dealt with.
    ASSERT_EQ(cli("settings get SETUP SMTPServer").status, 0) << errors();
    const std::string report = errors();
    EXPECT_EQ(folders().size(), 1u);
    ASSERT_NE(report.find("was kept as " + (state() / "Leftovers ").string()), std::string::npos) << report;
    const fs::path kept =
        report.substr(report.find(" kept as ") + 9, report.find('\n') - report.find(" kept as ") - 9);
    EXPECT_TRUE(fs::exists(kept)) << kept;
    size_t inPlace = 0;
    for (const auto& copy : copies)
        inPlace += fs::exists(copy);
    EXPECT_EQ(inPlace, 1u);

    // A copy that a run journal names waits for the journal's recovery.
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
    fs::path remaining;
    for (const auto& copy : copies)
        if (fs::exists(copy))
            remaining = copy;
    std::ofstream(state() / "run-0000000000000001.journal") << "run\t1\t" << remaining.string() << "\n";
    ASSERT_EQ(cli("settings get SETUP SMTPServer").status, 0) << errors();
    EXPECT_EQ(errors(), "") << "reported once; a copy a journal names is not reported";
    EXPECT_TRUE(fs::exists(remaining));
    EXPECT_TRUE(folders().empty());

    ::close(server);
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

} // namespace
