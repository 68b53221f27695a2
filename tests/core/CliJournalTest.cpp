// corvane-cli send killed at every kind of point of a run, then the natural next step: no recipient gets a
// mail twice, every record ends with the result the server holds, at most one record per crash is left
// for the user to decide, and it is reported. Also: a reply lost after the final dot, and a save that
// fails and is made up for at the next open.
#include "CliRunner.h"
#include "SmtpTestServer.h"

#include <map>
#include <memory>
#include <set>

using corvane::test::CliFixture;
using corvane::test::SmtpTestServer;
namespace fs = std::filesystem;

namespace {

// The number of recipient records. The hold points in the cases count mails from 1 up to this
// value.
constexpr int kRecords = 6;
// Message fragments the tests look for in the CLI's error output.
constexpr const char* kRecovered = "results of an interrupted run on";
constexpr const char* kUncertain = "may have been delivered";

// Every test builds its project with makeProject, then points the CLI at an SmtpTestServer through
// useServer before it sends.
class CliJournalTest : public CliFixture {
protected:
    // p.kly: records user<n>@example.com, sent in one batch; "pristine.kly" keeps it unsent.
    void makeProject() {
        std::string csv = "Mail Address,Name\n";
        for (int i = 1; i <= kRecords; ++i)
            csv += address(i) + ",Name " + std::to_string(i) + "\n";
        std::ofstream(root / "recipients.csv") << csv;
        ASSERT_EQ(cli("db create " + file("r.klb")).status, 0) << errors();
        ASSERT_EQ(cli("import " + file("r.klb") + " " + file("recipients.csv") + " --header").status, 0)
            << errors();
        // [[Mail Address]] takes each recipient from that field. The single quotes keep the
        // brackets away from the shell.
        ASSERT_EQ(cli("project create " + file("p.kly") +
                      " --sender-address me@example.com --sender-name Me --recipient '[[Mail Address]]' "
                      "--subject Hi --db " +
                      file("r.klb"))
                      .status,
                  0)
            << errors();
        // The unsent copy that each case of a test restores p.kly from.
        fs::copy_file(root / "p.kly", root / "pristine.kly");
        ASSERT_EQ(cli("settings set SETUP SMTPServer 127.0.0.1").status, 0);
    }
    static std::string address(int record) { return "user" + std::to_string(record) + "@example.com"; }
    void useServer(const SmtpTestServer& server) {
        // A port of zero or less means the test server did not start, and its errors are printed.
        ASSERT_GT(server.port(), 0) << server.errors();
        ASSERT_EQ(cli("settings set SETUP SMTPPort " + std::to_string(server.port())).status, 0);
    }
    // The send result of each record of `project` in order ("1020..."), read through the CLI.
    std::string sentResults(const std::string& project = "p.kly") {
        auto shown = cli("db show " + file(project) + " --json");
        std::string results;
        // Takes the one character after each "sent": key. For example, ..."sent":1..."sent":0...
        // gives "10". The result therefore assumes single-digit results.
        for (size_t at = 0; (at = shown.out.find("\"sent\":", at)) != std::string::npos; at += 7)
            results += shown.out[at + 7];
        return results;
    }
    // Mails each record's address got from `servers`.
    static std::map<int, int> received(const std::vector<const SmtpTestServer*>& servers) {
        // Every mail's recipient list is counted against each of the kRecords addresses, added up
        // over all servers. std::map gives 0 to records that got nothing.
        std::map<int, int> count;
        for (const SmtpTestServer* server : servers)
            for (const auto& mail : server->events("mail"))
                for (int i = 1; i <= kRecords; ++i)
                    count[i] += static_cast<int>(std::count(mail.rcpt.begin(), mail.rcpt.end(), address(i)));
        return count;
    }
    // The records a send lists as uncertain ("  record N  address").
    static std::set<int> listedUncertain(const std::string& messages) {
        std::set<int> ids;
        for (size_t at = 0; (at = messages.find("  record ", at)) != std::string::npos; at += 9)
            ids.insert(std::atoi(messages.c_str() + at + 9));
        return ids;
    }
    // The journals, uncertain lists and working copies in the state folder.
    std::vector<std::string> stateFiles() {
        // Only the extensions are collected, so a test compares the kinds of state files left, in
        // directory order, not their names.
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root / "state" / "Corvane", ec)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".journal" || extension == ".uncertain" || extension == ".klb")
                names.push_back(extension);
        }
        return names;
    }
};

} // namespace

TEST_F(CliJournalTest, AKilledRunThenTheNextUnsentRunSendNoMailTwiceAndLoseNoResult) {
    struct Case {
        const char* name;
        const char* hold; // where the first server stops answering; the CLI is killed there
        int at;           // in which transaction (the greeting: connection)
    };
    const Case cases[] = {
        {"before the connection is greeted", "greeting", 1},
        {"at MAIL FROM of the first mail", "mail", 1},
        {"between the first and the second mail", "mail", 2},
        {"between the fifth and the last mail", "mail", 6},
        {"inside DATA of the first mail", "data", 1},
        {"inside DATA of a middle mail", "data", 4},
        {"inside DATA of the last mail", "data", 6},
        {"right after the final dot of the first mail, not taken", "eom", 1},
        {"right after the final dot of a middle mail, not taken", "eom", 3},
        {"right after the final dot of the last mail, not taken", "eom", 6},
        {"the first mail taken, its reply not yet sent", "eom-taken", 1},
        {"the second mail taken, its reply not yet sent", "eom-taken", 2},
        {"the last mail taken, its reply not yet sent", "eom-taken", 6},
        {"every mail sent, at QUIT before the save", "quit", 1},
    };
    makeProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty state folder and an unsent project. Otherwise leftovers
        // from the previous kill would change what the next run reports.
        fs::remove_all(root / "state");
        fs::remove(root / "p.kly");
        fs::copy_file(root / "pristine.kly", root / "p.kly");
        SmtpTestServer first({"--hold", c.hold, "--hold-at", std::to_string(c.at)});
        useServer(first);
        const pid_t pid = start({"send", (root / "p.kly").string(), "--save"});
        ASSERT_GT(pid, 0);
        // The run is killed only once the server reports that it has reached the hold point, so
        // the kill lands exactly there.
        ASSERT_TRUE(eventually([&] { return !first.events("hold").empty(); })) << errors();
        ::kill(pid, SIGKILL);
        finish(pid);
        // If a mail transaction already began on the first server, the next run has to report
        // recovering that run's results.
        const bool resultsBefore = !first.events("mail").empty();

        SmtpTestServer second({});
        useServer(second);
        auto next = cli("send " + file("p.kly") + " --mode unsent --save");
        const std::string messages = errors();
        // Exit status 1 is allowed because a run that leaves a record uncertain ends with 1.
        EXPECT_LE(next.status, 1) << messages;

        const auto got = received({&first, &second});
        const std::set<int> uncertain = listedUncertain(messages);
        EXPECT_LE(uncertain.size(), 1u) << messages;
        const std::string results = sentResults();
        ASSERT_EQ(results.size(), static_cast<size_t>(kRecords));
        // Each record must get at most one mail. A certain record shows 1 exactly when it got its
        // mail. An uncertain record keeps 0 until the user decides.
        for (int i = 1; i <= kRecords; ++i) {
            EXPECT_LE(got.at(i), 1) << "record " << i << " got a mail twice";
            if (!uncertain.contains(i))
                EXPECT_EQ(results[i - 1] == '1', got.at(i) == 1) << "record " << i << ": " << results;
            else
                EXPECT_EQ(results[i - 1], '0') << "an uncertain record keeps its result";
        }
        if (resultsBefore) {
            EXPECT_NE(messages.find(kRecovered), std::string::npos) << messages;
        }
        if (!uncertain.empty()) {
            EXPECT_NE(messages.find(kUncertain), std::string::npos) << messages;
        }
        // After recovery the state folder holds nothing, or the uncertain list alone if a record
        // is still open.
        EXPECT_EQ(stateFiles(),
                  uncertain.empty() ? std::vector<std::string>{} : std::vector<std::string>{".uncertain"});
    }
}

TEST_F(CliJournalTest, ASecondRunOfTheSameFileIsRefusedWhateverItsStateFolderOrName) {
    makeProject();
    // The hard link is the same file under a second name, and it must still be refused as the same
    // project.
    fs::create_hard_link(root / "p.kly", root / "same-file.kly");
    SmtpTestServer server({"--hold", "mail", "--hold-at", "1"});
    useServer(server);
    const pid_t first = start({"send", (root / "p.kly").string(), "--save"});
    ASSERT_GT(first, 0);
    // The first run is now waiting at its first MAIL FROM while it holds the project.
    ASSERT_TRUE(eventually([&] { return !server.events("hold").empty(); })) << errors();

    struct Case {
        const char* name;
        fs::path stateHome; // empty: the first run's
        const char* project;
    };
    const Case cases[] = {
        {"another state folder (another user, a job with another HOME)", root / "other-state", "p.kly"},
        {"the same file through a hard link", {}, "same-file.kly"},
        {"both", root / "third-state", "same-file.kly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // stateHome changes the state folder for the cli calls that follow. An empty path gives
        // back the first run's folder.
        stateHome = c.stateHome;
        const auto second = cli("send " + file(c.project) + " --save");
        EXPECT_NE(second.status, 0);
        EXPECT_NE(errors().find("Another run is sending from"), std::string::npos) << errors();
    }
    // Cleared so that sentResults below reads through the first run's state folder.
    stateHome.clear();
    ::kill(first, SIGKILL);
    finish(first);
    EXPECT_TRUE(server.events("mail").empty()) << "no run got past the first one's hold";
    // The killed first run sent nothing, so every result is still 0.
    EXPECT_EQ(sentResults(), std::string(kRecords, '0'));
}

TEST_F(CliJournalTest, AReplyLostAfterTheFinalDotIsNotSentAgainUntilTheUserSaysSo) {
    makeProject();
    // The server takes user2's mail and drops the connection before replying. Record 2 therefore
    // stays 0 and is listed as uncertain.
    SmtpTestServer dropping({"--drop-after-dot", address(2)});
    useServer(dropping);
    auto run = cli("send " + file("p.kly") + " --save");
    EXPECT_EQ(run.status, 1) << errors();
    EXPECT_NE(errors().find("1 mail(s) " + std::string(kUncertain)), std::string::npos) << errors();
    EXPECT_NE(run.out.find("the mail may have been delivered"), std::string::npos) << run.out;
    for (const auto& [record, mails] : received({&dropping}))
        EXPECT_EQ(mails, 1) << record;
    EXPECT_EQ(sentResults(), "101111");

    SmtpTestServer normal({});
    useServer(normal);
    // The other five records are already sent and record 2 is held back, so this run sends nothing
    // and only reports.
    auto skipped = cli("send " + file("p.kly") + " --mode unsent --save");
    EXPECT_EQ(skipped.status, 0) << errors();
    EXPECT_EQ(listedUncertain(errors()), std::set<int>{2}) << errors();
    EXPECT_NE(errors().find("5 records have already been sent"), std::string::npos) << errors();
    EXPECT_NE(errors().find("1 record has an uncertain result"), std::string::npos) << errors();
    EXPECT_NE(errors().find("--resend-uncertain sends them again."), std::string::npos) << errors();
    EXPECT_TRUE(normal.events("mail").empty());
    EXPECT_EQ(cli("send " + file("p.kly") + " --mode all").status, 0) << errors();
    // received counts every mail to the normal server so far. This includes the --mode all run,
    // which may have sent to the other records, but it never sends to user2.
    EXPECT_EQ(received({&normal})[2], 0) << "no mode sends an uncertain record";

    // Only --resend-uncertain sends record 2 again. After that every result is 1 and the uncertain
    // list is gone.
    auto resent = cli("send " + file("p.kly") + " --mode unsent --resend-uncertain --save");
    EXPECT_EQ(resent.status, 0) << errors();
    EXPECT_EQ(received({&normal})[2], 1);
    EXPECT_EQ(sentResults(), "111111");
    EXPECT_TRUE(stateFiles().empty());
}

TEST_F(CliJournalTest, ASaveThatFailsKeepsTheResultsForTheNextOpen) {
    fs::create_directories(root / "folder");
    makeProject();
    fs::rename(root / "p.kly", root / "folder" / "p.kly");
    const std::string release = (root / "release").string();
    // The server holds at the fourth mail until the release file appears, which gives the test
    // time to move the folder away.
    SmtpTestServer server({"--hold", "mail", "--hold-at", "4", "--release", release});
    useServer(server);
    const pid_t pid = start({"send", (root / "folder" / "p.kly").string(), "--save"});
    ASSERT_TRUE(eventually([&] { return !server.events("hold").empty(); })) << errors();
    // The project's folder goes away until the run has ended: the save cannot write the file.
    fs::rename(root / "folder", root / "away");
    // Writing the release file lets the server finish the six mails, and the save at the end then
    // fails.
    std::ofstream(release).put('\n');
    auto run = finish(pid);
    EXPECT_EQ(run.status, 1) << errors();
    EXPECT_NE(errors().find("they are kept and applied at the next open"), std::string::npos) << errors();
    // The journal holds the results the failed save could not write.
    EXPECT_EQ(stateFiles(), std::vector<std::string>{".journal"});

    fs::rename(root / "away", root / "folder");
    // Opening the project through db show applies the journal. It reports the recovery and removes
    // the journal.
    EXPECT_EQ(sentResults("folder/p.kly"), "111111");
    EXPECT_NE(errors().find(kRecovered), std::string::npos) << errors();
    EXPECT_TRUE(stateFiles().empty());
    // Six mails in total: nothing was sent twice while the results were recovered.
    EXPECT_EQ(server.events("mail").size(), static_cast<size_t>(kRecords));
}
