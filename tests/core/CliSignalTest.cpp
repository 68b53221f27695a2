// Signals to a running corvane-cli process: SIGINT, SIGTERM and SIGHUP end a send, a mailbox check and an
// import as the Cancel button does (exit code 4), with the results of the work done saved; a second
// signal ends the process at once. No thread of the process ever takes the signals itself.
#include "../servers/DovecotServer.h"
#include "CliRunner.h"
#include "MailboxTestSupport.h"
#include "SmtpTestServer.h"
#include "app/PasswordEncoding.h"

#include <chrono>
#include <iostream>
#include <regex>

using corvane::test::CliFixture;
using corvane::test::CliRun;
using corvane::test::SmtpTestServer;
namespace fs = std::filesystem;

namespace {

// The longest stop waits for the process to end after its first signal; a process still running
// then counts as a failure and is killed so the next case can run.
constexpr auto EndBound = std::chrono::seconds(10);
// With 12 records, sentResults of a whole project returns 12 characters.
constexpr int Records = 12;
// So after a stopped send the expected results are "11111", then one character other than '1' for
// the stalled mail, then six '0's.
constexpr int AcceptedMails = 5; ///< the server stalls at the next one

// Each test works in the fixture's root folder and drives corvane-cli through cli, start, errors
// and read.
class CliSignalTest : public CliFixture {
protected:
    /// A recipient database r.klb of `count` records user<n>@example.com, made through the program.
    void makeDatabase(int count, const std::vector<std::string>& more = {}) {
        // The header line names the database's first two captions and is skipped by the --header
        // import.
        std::string csv = "Mail Address,Name\n";
        for (int i = 1; i <= count; ++i)
            csv += "user" + std::to_string(i) + "@example.com,Name " + std::to_string(i) + "\n";
        // Extra addresses follow the generated ones, so they become records count+1 onward; the
        // mailbox test passes the bounced recipients here.
        for (const auto& address : more)
            csv += address + ",Someone\n";
        // The temporary stream is closed at the end of this statement, so the CSV is flushed
        // before the import reads it.
        std::ofstream(root / "recipients.csv") << csv;
        // An ASSERT in a helper only returns from the helper, so the calling test goes on after a
        // failed setup.
        ASSERT_EQ(cli("db create " + file("r.klb")).status, 0) << errors();
        ASSERT_EQ(cli("import " + file("r.klb") + " " + file("recipients.csv") + " --header").status, 0)
            << errors();
    }

    /// Sends `signals` to `pid` back to back and waits at most EndBound for the process to end; prints
    /// how long it took from the first signal.
    CliRun stop(pid_t pid, const std::vector<int>& signals, const std::string& what) {
        // Timing starts before the first kill, so the measured time covers the handling of every
        // signal sent.
        const auto start = std::chrono::steady_clock::now();
        // No pause between signals: with {SIGTERM, SIGHUP} the second arrives while the first is
        // still being handled.
        for (int s : signals)
            ::kill(pid, s);
        // Stays 0 until waitpid reaps the child; a zero status reads as a normal exit with code 0.
        int raw = 0;
        // WNOHANG makes each poll return at once; it returns pid only after the child has ended
        // and has then been reaped.
        if (!eventually([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; }, EndBound)) {
            // On timeout the child is killed and reaped here, so no child is left behind and raw
            // holds its final status.
            ADD_FAILURE() << what << ": corvane-cli did not end within 10 s of the signal";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::cout << "[ measured ] " << what << ": ended " << took.count() << " s after the signal\n";
        CliRun run;
        // A process ended by a signal, SIGKILL included, gets -1, so the expected code 4 only
        // matches a normal exit.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // The output is read from the stdout file under root, not from a pipe.
        run.out = read(root / "stdout");
        return run;
    }

    /// The threads of `pid` that do not block SIGINT, SIGTERM and SIGHUP (from /proc).
    static std::vector<std::string> threadsTakingSignals(pid_t pid) {
        // In SigBlk bit n-1 stands for signal n: SIGHUP 1, SIGINT 2 and SIGTERM 15 give 0x1 | 0x2
        // | 0x4000 = 0x4003.
        const unsigned long long watched =
            (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1)) | (1ULL << (SIGHUP - 1));
        std::vector<std::string> open;
        // Each entry under task is one thread, named by its thread id.
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
            std::ifstream status(task.path() / "status");
            std::string line;
            while (std::getline(status, line)) {
                // rfind at 0 tests the prefix; stoull skips the blanks after "SigBlk:" and reads
                // hex, and a thread is listed if any of the three bits is clear.
                if (line.rfind("SigBlk:", 0) == 0 &&
                    (std::stoull(line.substr(7), nullptr, 16) & watched) != watched)
                    open.push_back(task.path().filename().string());
            }
        }
        return open;
    }

    /// The send result of each record of p.kly in order ("1120": sent, failed, not sent).
    std::string sentResults() {
        // The results are read through the program's own JSON output, which also opens the project
        // again.
        auto shown = cli("db show " + file("p.kly") + " --json");
        EXPECT_EQ(shown.status, 0) << errors();
        std::string results;
        // Each "sent": key is followed directly by one digit, taken at at+7; twelve records give a
        // string such as "111112000000".
        for (size_t at = 0; (at = shown.out.find("\"sent\":", at)) != std::string::npos; at += 7)
            results += shown.out[at + 7];
        return results;
    }
};

TEST_F(CliSignalTest, SendStoppedBySignalsSavesTheMailsTheServerAccepted) {
    struct Case {
        const char* name;
        std::vector<int> signals;
        bool saved;          // the results are in the project afterwards
        const char* message; // on standard error
    };
    // Only the double signal expects nothing saved, and its message starts "a second signal (".
    const Case cases[] = {
        {"SIGTERM", {SIGTERM}, true, "Mail transmission has been cancelled."},
        {"SIGINT", {SIGINT}, true, "Mail transmission has been cancelled."},
        {"SIGHUP", {SIGHUP}, true, "Mail transmission has been cancelled."},
        {"a second signal while the first is handled", {SIGTERM, SIGHUP}, false, "a second signal ("},
    };
    makeDatabase(Records);
    ASSERT_EQ(cli("project create " + file("unsent.kly") +
                  " --sender-address me@example.com --sender-name Me --recipient '[[Mail Address]]'"
                  " --subject 'Hello [[Name]]' --db " +
                  file("r.klb"))
                  .status,
              0)
        << errors();
    ASSERT_EQ(cli("settings set SETUP SMTPServer 127.0.0.1").status, 0);
    // Twelve '0's: the results of a project that was never sent.
    const std::string unsent(Records, '0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the unsent project, so one case's results never
        // reach the next.
        fs::remove(root / "p.kly");
        fs::copy_file(root / "unsent.kly", root / "p.kly");
        // A new server per case, started with options to stall after AcceptedMails mails.
        SmtpTestServer server({"--stall", "mail", "--stall-after", std::to_string(AcceptedMails)});
        ASSERT_GT(server.port(), 0) << server.errors();
        // Each new server may listen on another port, so the setting is written for every case.
        ASSERT_EQ(cli("settings set SETUP SMTPPort " + std::to_string(server.port())).status, 0);

        const pid_t pid = start({"send", (root / "p.kly").string(), "--save"});
        ASSERT_GT(pid, 0);
        // The stall event means the program is held mid-send, so the signals arrive while work is
        // in progress.
        ASSERT_TRUE(eventually([&] { return !server.events("stall").empty(); })) << errors();
        // Checked while the process is still alive, since its /proc entries vanish once it is
        // reaped.
        EXPECT_EQ(threadsTakingSignals(pid), std::vector<std::string>{}) << "every thread blocks them";
        const CliRun run = stop(pid, c.signals, c.name);

        EXPECT_EQ(run.status, 4) << errors();
        EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
        // The server took exactly five mails, which the saved results must match.
        EXPECT_EQ(server.events("mail").size(), static_cast<size_t>(AcceptedMails));
        // Read before the next open, which applies what the run journal of an interrupted run holds.
        const bool untouched = read(root / "p.kly") == read(root / "unsent.kly");
        // This db show is the next open, so it reads the project after any journal is applied.
        const std::string results = sentResults();
        ASSERT_EQ(results.size(), unsent.size()) << "the project file is whole";
        // A single signal saves the results: "11111", a non-'1' for the stalled sixth mail, then
        // 12-5-1 = 6 '0's.
        if (c.saved) {
            EXPECT_EQ(results.substr(0, AcceptedMails), std::string(AcceptedMails, '1'));
            EXPECT_NE(results[AcceptedMails], '1') << "the stalled mail did not go out";
            EXPECT_EQ(results.substr(AcceptedMails + 1), std::string(Records - AcceptedMails - 1, '0'));
        } else {
            // The file on disk still equals the unsent copy, yet reading it yields "11111"
            // followed by seven '0's.
            EXPECT_TRUE(untouched) << "nothing is saved after the second signal";
            EXPECT_EQ(results, std::string(AcceptedMails, '1') + unsent.substr(AcceptedMails))
                << "the next open recovers the accepted mails' results from the run journal";
        }
    }
}

TEST_F(CliSignalTest, MailboxCheckStoppedBySigtermSavesAConsistentDatabase) {
    // Many ordinary mails keep the check running long enough for the signal to arrive mid-check.
    constexpr int OrdinaryMails = 150;
    std::vector<std::string> failed;
    for (const auto& s : corvane::test::BounceSamples())
        failed.push_back(s.failedRecipient);
    // The failed recipients are records of the database, so the check has records it can move to
    // Bounced.
    makeDatabase(Records, failed);
    corvane::test::DovecotServer server;
    for (const auto& s : corvane::test::BounceSamples())
        server.AddMessage(corvane::test::ReadMailSample(s.file));
    const auto& ordinary = corvane::test::OrdinarySamples();
    for (int i = 0; i < OrdinaryMails; ++i)
        server.AddMessage(corvane::test::ReadMailSample(ordinary[static_cast<size_t>(i) % ordinary.size()]));
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const auto account = server.Account(true);
    // The settings file is written directly with CRLF lines, the password in the form
    // EncodePassword gives.
    std::ofstream(root / "data" / "Corvane.ini")
        << "[SETUP]\r\nPOPServer=" << account.server << "\r\nPOPPort=" << account.port
        << "\r\nPOPSSL=1\r\nPOPAllowUntrustedCert=1\r\nUserID=" << account.user
        << "\r\nPassword=" << corvane::app::EncodePassword(account.password)
        << "\r\n[BOUNCED]\r\nMoveBouncedRecipient=1\r\nDelBouncedEmail=0\r\n";

    const pid_t pid = start({"check-bounces", (root / "r.klb").string(), "--save", "--json"});
    ASSERT_GT(pid, 0);
    // Progress on standard error shows the check has begun examining messages before the signal is
    // sent.
    ASSERT_TRUE(eventually([&] { return errors().find(" messages examined") != std::string::npos; }))
        << errors();
    EXPECT_EQ(threadsTakingSignals(pid), std::vector<std::string>{}) << "every thread blocks them";
    const CliRun run = stop(pid, {SIGTERM}, "check-bounces");
    EXPECT_EQ(run.status, 4) << errors();
    // A stopped check still writes its JSON result, with status "stopped".
    EXPECT_NE(run.out.find("\"status\":\"stopped\""), std::string::npos) << run.out;

    // The saved file opens and holds every record: the Bounced group only failed recipients, the rest
    // in the default view.
    auto records = [&](const std::string& options, std::string& out) {
        auto shown = cli("db show " + file("r.klb") + options + " --json");
        EXPECT_EQ(shown.status, 0) << errors();
        out = shown.out;
        size_t count = 0;
        // Each "sent": key marks one record; stepping past its first character is enough, since
        // the key cannot overlap itself.
        for (size_t at = 0; (at = out.find("\"sent\":", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    std::string bounced, rest;
    const size_t moved = records(" --group Bounced", bounced);
    // Together the Bounced group and the default view must hold every record once: 12 plus the
    // failed recipients.
    EXPECT_EQ(moved + records("", rest), static_cast<size_t>(Records) + failed.size());
    const std::regex address("\"([a-z.]+@example\\.[a-z.]+)\"");
    size_t named = 0;
    for (auto it = std::sregex_iterator(bounced.begin(), bounced.end(), address);
         it != std::sregex_iterator(); ++it, ++named)
        EXPECT_NE(std::find(failed.begin(), failed.end(), (*it)[1].str()), failed.end()) << (*it)[1];
    // Equal counts mean each Bounced record shows one such address, all of them failed recipients.
    EXPECT_EQ(named, moved);
}

TEST_F(CliSignalTest, ImportStoppedBySigintLeavesTheDatabaseAsItWas) {
    // A large file keeps the import running long enough to be interrupted.
    constexpr int Rows = 100000;
    makeDatabase(Records);
    {
        std::ofstream csv(root / "big.csv");
        csv << "Mail Address,Name\n";
        for (int i = 1; i <= Rows; ++i)
            csv << "big" << i << "@example.com,Big " << i << "\n";
    }
    // The database bytes before the import, compared in full at the end.
    const std::string before = read(root / "r.klb");

    const pid_t pid = start({"import", (root / "r.klb").string(), (root / "big.csv").string(), "--header"});
    ASSERT_GT(pid, 0);
    // The import is under way once its working copy exists.
    ASSERT_TRUE(eventually([&] {
        // The error_code overloads end the walk without throwing if the state folder is missing or
        // changes while it is walked.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root / "state", ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->path().filename().string().rfind("KLV_data_", 0) == 0)
                return true;
        return false;
    })) << errors();
    EXPECT_EQ(threadsTakingSignals(pid), std::vector<std::string>{}) << "every thread blocks them";
    const CliRun run = stop(pid, {SIGINT}, "import");
    EXPECT_EQ(run.status, 4) << errors();
    EXPECT_NE(errors().find("cancelled; "), std::string::npos) << errors();
    // A byte-for-byte comparison: a cancelled import leaves no partial rows behind.
    EXPECT_TRUE(read(root / "r.klb") == before) << "the database file is unchanged";
}

} // namespace
