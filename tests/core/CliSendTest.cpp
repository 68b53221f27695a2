// corvane-cli project, preview and send end to end: a project of 50 records goes out through STARTTLS
// and AUTH LOGIN to a real server, the results are saved into the project, and a second run of the
// unsent records sends nothing; recipients that cannot be read send nothing at all.
#include "CliRunner.h"
#include "DamagedDatabase.h"
#include "MailInspector.h"
#include "SmtpTestServer.h"
#include "charset/CharsetTable.h"
#include "mailbox/EncodedWords.h"

#include <cstdlib>
#include <memory>

using corvane::test::CliFixture;
using corvane::test::SmtpTestServer;
namespace fs = std::filesystem;

namespace {

/// The decoded Subject of a mail as the server received it.
std::string SubjectOf(const std::string& data) {
    // Only the header block is kept: everything before the first empty line (CRLF CRLF). If the
    // data holds no empty line, find returns npos and substr keeps all of it.
    std::string head = data.substr(0, data.find("\r\n\r\n"));
    // Folded header lines are joined by removing the CRLF in front of each continuation blank. The
    // search restarts at the same position because the erase pulls the following text back onto
    // it. For example, "Subject: =?a?=\r\n =?b?=" becomes "Subject: =?a?= =?b?=".
    for (size_t fold = head.find("\r\n "); fold != std::string::npos; fold = head.find("\r\n ", fold))
        head.erase(fold, 2); // unfolded: the blank stays
    // 11 is the length of "\r\nSubject: ", so start lands on the first character of the value.
    const size_t start = head.find("\r\nSubject: ") + 11;
    return corvane::mailbox::DecodeEncodedWords(head.substr(start, head.find("\r\n", start) - start));
}

// Each test gets a new temporary root from CliFixture. Settings written by one cli() call
// therefore carry over to later calls in the same test only.
class CliSendTest : public CliFixture {
protected:
    // The settings' SMTP server: the test's server on this machine at `port`.
    void useServer(int port) {
        // Settings are written through the CLI itself into <root>/data, the folder that every
        // later cli() call passes with --data-dir.
        ASSERT_EQ(cli("settings set SETUP SMTPServer 127.0.0.1").status, 0);
        ASSERT_EQ(cli("settings set SETUP SMTPPort " + std::to_string(port)).status, 0);
    }
    // A project whose database holds `count` records user<n>@example.com / 山田 <n>.
    void makeProject(int count) {
        // The header row names the two fields that the project's [[Mail Address]] and [[Name]]
        // tags refer to.
        std::string csv = "Mail Address,Name\n";
        // Numbering starts at 1, so record n is user<n>@example.com. Tests rely on this; for
        // example, mails[6] belongs to user7.
        for (int i = 1; i <= count; ++i)
            csv += "user" + std::to_string(i) + "@example.com,山田 " + std::to_string(i) + "\n";
        // The temporary ofstream is closed and flushed at the end of this statement, before import
        // reads the file.
        std::ofstream(root / "recipients.csv") << csv;
        // r.klb must exist before import fills it and before project create names it. An ASSERT
        // inside this helper only returns from the helper, so the calling test carries on after a
        // failure here.
        ASSERT_EQ(cli("db create " + file("r.klb")).status, 0) << errors();
        // --header makes the first CSV line the field names rather than a record.
        ASSERT_EQ(cli("import " + file("r.klb") + " " + file("recipients.csv") + " --header").status, 0)
            << errors();
        // The project names r.klb as its database and merges each record's fields into the
        // recipient and subject tags. The --charset given here is the set the texts are stored in.
        ASSERT_EQ(cli("project create " + file("p.kly") +
                      " --sender-address me@example.com --sender-name 差出人 --recipient '[[Mail Address]]'"
                      " --subject 'こんにちは [[Name]]' --db " +
                      file("r.klb") + " --charset iso-2022-jp")
                      .status,
                  0)
            << errors();
    }
    // A server that wants STARTTLS and AUTH LOGIN, as configure() sets the client up, with `faults`.
    static std::unique_ptr<SmtpTestServer> startTlsServer(const std::vector<std::string>& faults = {}) {
        // Only the paths of the certificate and key files are passed on to the server.
        const auto& certificate = corvane::test::SelfSignedCertificate();
        // The server offers STARTTLS with this certificate and refuses mail until the client
        // authenticates with LOGIN.
        std::vector<std::string> options{"--tls",          "starttls",
                                         "--cert",         certificate.cert.string(),
                                         "--key",          certificate.key.string(),
                                         "--auth",         "LOGIN",
                                         "--auth-required"};
        // Fault options such as "--greylist <address>" are appended after the fixed ones.
        options.insert(options.end(), faults.begin(), faults.end());
        // The caller owns the server through the unique_ptr, which destroys it when the test ends.
        return std::make_unique<SmtpTestServer>(options);
    }
    // Every setting configure() writes goes through its own cli() call. The numeric values for the
    // connection and authentication types are used as they stand.
    void configure(int port) {
        // The port is converted to text because each setting travels on the command line.
        const std::pair<const char*, std::string> values[] = {
            {"SMTPServer", "127.0.0.1"},     {"SMTPPort", std::to_string(port)}, {"SMTPConnectionType", "2"},
            {"SMTPAuthType", "5"},           {"SMTPVerifMethod", "0"},           {"SMTPUserName", "user"},
            {"SMTPAllowUntrustedCert", "1"},
        };
        // The ASSERT stops configure() at the first setting the CLI refuses.
        for (const auto& [key, value] : values)
            ASSERT_EQ(cli(std::string("settings set SETUP ") + key + " " + value).status, 0) << errors();
        // The password is given on standard input ("secret\n") through cli()'s input parameter,
        // not among the arguments.
        ASSERT_EQ(cli("settings set-password SETUP SMTPPassword", "secret\n").status, 0) << errors();
    }
    // The send result of each record of p.kly in order ("120": sent, failed, not sent); empty when the
    // project cannot be read.
    std::string sentResults() {
        // The results are read as text straight from the JSON that db show prints for the project.
        auto shown = cli("db show " + file("p.kly") + " --json");
        std::string results;
        // Each match of "\"sent\":" contributes the one character after its 7-character key. For
        // example, "sent":1, "sent":2 and "sent":0 give "120". If the command prints nothing, no
        // match is found and the result is empty.
        for (size_t at = 0; (at = shown.out.find("\"sent\":", at)) != std::string::npos; at += 7)
            results += shown.out[at + 7];
        return results;
    }
};

} // namespace

// Fifty mails go out through one TLS server that requires a login. The test then checks that the
// saved results and a second run with --mode unsent agree with each other.
TEST_F(CliSendTest, FiftyRecordsOverStartTlsAndAuthLoginAreSentSavedAndNotSentTwice) {
    auto started = startTlsServer();
    SmtpTestServer& server = *started;
    // A port above 0 shows the server started; otherwise its own error output explains why.
    ASSERT_GT(server.port(), 0) << server.errors();
    makeProject(50);
    configure(server.port());

    // --save writes each record's result back into p.kly, which the later db show and --mode
    // unsent runs read.
    auto run = cli("send " + file("p.kly") + " --charset iso-2022-jp --save");
    ASSERT_EQ(run.status, 0) << errors() << run.out;
    EXPECT_NE(run.out.find("Mail transmission ended."), std::string::npos);
    // The server records one "mail" event per message received, in arrival order.
    auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 50u);
    // A single auth event means one login covered all 50 mails.
    EXPECT_EQ(server.events("auth").size(), 1u);
    // Index 6 is the seventh record, user7, because records are numbered from 1.
    EXPECT_EQ(mails[6].from, "me@example.com");
    EXPECT_EQ(mails[6].rcpt, std::vector<std::string>{"user7@example.com"});
    EXPECT_NE(mails[6].data.find("To: user7@example.com"), std::string::npos);
    // With iso-2022-jp, the Japanese subject must travel as an encoded word in that set.
    EXPECT_NE(mails[6].data.find("Subject: =?iso-2022-jp?"), std::string::npos);

    auto shown = cli("db show " + file("p.kly") + " --display sent --json");
    ASSERT_EQ(shown.status, 0) << errors();
    size_t sent = 0;
    // Advancing one character past each match finds every later "sent":1, one per record that was
    // sent.
    for (size_t at = 0; (at = shown.out.find("\"sent\":1", at)) != std::string::npos; ++at)
        ++sent;
    EXPECT_EQ(sent, 50u) << shown.out.substr(0, 400);

    // --mode unsent selects only records not yet sent. All 50 were saved as sent, so the selection
    // is empty.
    auto again = cli("send " + file("p.kly") + " --mode unsent --charset iso-2022-jp");
    EXPECT_EQ(again.status, 0) << errors();
    // The count staying at 50 shows the second run sent no duplicates.
    EXPECT_EQ(server.events("mail").size(), 50u);
    // An empty selection still exits 0; the message explains why nothing went out and how to send
    // again.
    EXPECT_NE(errors().find("Nothing was sent: no record of this selection is left to send.\n50 records have "
                            "already been sent. To send to them again, choose --mode all."),
              std::string::npos)
        << errors();
}

// The probe on the next line checks that unshare can create a user and mount namespace with its
// own tmpfs. Machines that cannot do this skip the test instead of failing it.
TEST_F(CliSendTest, AFullDataFolderLosesNoResultAndTheLogFailureIsSaidOnce) {
    // The data folder (settings and log) on a file system of its own, full before the run starts.
    if (std::system("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this machine gives no private mount namespace to make a full file system in";
    // An empty option list gives a plain server, with no TLS and no authentication.
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    makeProject(3);
    useServer(server.port());
    // The prepared data folder, with its settings, is copied aside so the wrapper can put it onto
    // the small file system.
    fs::copy(root / "data", root / "data-before", fs::copy_options::recursive);
    // full.sh mounts a 256k tmpfs over the data folder ($1) and copies the saved settings into it
    // ($2). It then fills the rest with zeros until dd runs out of space; "|| true" keeps set -e
    // from ending the script at that point. Finally it drops both paths and execs the remaining
    // words, which are corvane-cli and its arguments.
    std::ofstream(root / "full.sh") << "set -e\n"
                                       "mount -t tmpfs -o size=256k tmpfs \"$1\"\n"
                                       "cp -a \"$2\"/. \"$1\"/\n"
                                       "dd if=/dev/zero of=\"$1/filler\" bs=4096 2>/dev/null || true\n"
                                       "shift 2\n"
                                       "exec \"$@\"\n";
    // cli() places the wrapper before corvane-cli, so the CLI runs inside the namespace and sees
    // the full file system at <root>/data. p.kly lies outside that mount, so the results saved
    // into it outlast the run.
    wrapper = "unshare -rm sh " + file("full.sh") + " " + file("data") + " " + file("data-before");
    const auto run = cli("send " + file("p.kly") + " --charset iso-2022-jp --save");
    // The wrapper is cleared so that later calls, such as the one in sentResults(), run directly.
    wrapper.clear();

    // Exit 1 reports the log failure even though every mail went out.
    EXPECT_EQ(run.status, 1) << errors();
    const std::string said = "log.txt cannot be written (No space left on device)";
    const size_t first = errors().find(said);
    EXPECT_NE(first, std::string::npos) << errors();
    // Searching again from just past the first match finds no second copy, so the message appears
    // once.
    EXPECT_EQ(errors().find(said, first + 1), std::string::npos) << "said once: " << errors();
    EXPECT_NE(run.out.find("Mail transmission ended."), std::string::npos) << "the lines still show";
    EXPECT_EQ(server.events("mail").size(), 3u);
    // "111" shows all three results reached p.kly despite the full data folder.
    EXPECT_EQ(sentResults(), "111") << "every result is recorded";
}

// The same line separator is allowed in the display name, where it gets encoded, and refused in
// the address itself.
TEST_F(CliSendTest, AReplyToWithALineSeparatorIsEncodedInTheNameAndRefusedInTheAddress) {
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    makeProject(1);
    useServer(server.port());

    ASSERT_EQ(cli("settings set SETUP ReplyTo 'Bob\u2028Smith <r@example.com>'").status, 0) << errors();
    ASSERT_EQ(cli("send " + file("p.kly") + " --charset UTF-8").status, 0) << errors();
    ASSERT_EQ(server.events("mail").size(), 1u);
    // The name goes out as a UTF-8 base64 encoded word, while the address keeps its plain
    // angle-bracket form.
    EXPECT_NE(
        server.events("mail")[0].data.find("Reply-To: =?UTF-8?B?Qm9i4oCoU21pdGg=?= <r@example.com>\r\n"),
        std::string::npos)
        << server.events("mail")[0].data.substr(0, 600);

    // Now the separator sits inside the address itself.
    ASSERT_EQ(cli("settings set SETUP ReplyTo 'r\u2028@example.com'").status, 0) << errors();
    for (const char* command : {"send", "preview"}) {
        SCOPED_TRACE(command);
        // Both commands refuse with exit 2 before any mail is built or sent.
        EXPECT_EQ(cli(std::string(command) + " " + file("p.kly") + " --charset UTF-8").status, 2) << errors();
        EXPECT_NE(
            errors().find("Mail cannot be sent as the Reply-To address contains double-byte characters, a "
                          "line break or a control character"),
            std::string::npos)
            << errors();
    }
    // The server still holds only the mail from the first send.
    EXPECT_EQ(server.events("mail").size(), 1u) << "nothing more was sent";
}

TEST_F(CliSendTest, AGreylistedRecipientIsSentAgainAfterTheBackOffAndCounted) {
    auto started = startTlsServer({"--greylist", "user2@example.com"});
    SmtpTestServer& server = *started;
    ASSERT_GT(server.port(), 0) << server.errors();
    makeProject(3);
    configure(server.port());
    // DeferRetryWait 1 gives the one-second backoff that the progress line reports as "0:01 left".
    ASSERT_EQ(cli("settings set SETUP DeferRetryWait 1").status, 0) << errors();

    auto run = cli("send " + file("p.kly") + " --charset iso-2022-jp --save");
    EXPECT_EQ(run.status, 0) << errors() << run.out;
    // The wait is told as it starts; the counts follow the end of the run.
    EXPECT_NE(errors().find("3  /  3\nWaiting for 1 deferred recipients, 0:01 left\n2  /  3\n"),
              std::string::npos)
        << errors();
    // The deferred recipient is counted among the sent mails and also reported apart as "after a
    // deferral: 1".
    EXPECT_NE(errors().find(
                  "Mail transmission complete.\nSent: 3 (after a deferral: 1), failed: 0, uncertain: 0\n"),
              std::string::npos)
        << errors();
    // All three records end up saved as sent, including the retried one.
    EXPECT_EQ(sentResults(), "111");
    const auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 3u);
    // user2 arrives last, after the other two, because it was sent again only after the wait.
    EXPECT_EQ(mails[2].rcpt, std::vector<std::string>{"user2@example.com"});
}

TEST_F(CliSendTest, RecipientsThatCannotBeReadAreReportedAndNothingIsSent) {
    auto started = startTlsServer();
    SmtpTestServer& server = *started;
    ASSERT_GT(server.port(), 0) << server.errors();
    makeProject(400);
    configure(server.port());
    const auto project = root / "p.kly";
    // One record page of the database found inside p.kly is damaged. A negative return from the
    // helper means the damage could not be made.
    ASSERT_GE(corvane::test::DamageRecordPage(project, corvane::test::EmbeddedDatabaseOffset(project)), 0);

    auto run = cli("send " + file("p.kly") + " --charset iso-2022-jp");
    // Exit 2 with no mail at all: the failure to read recipients stops the run before even the
    // first record is sent.
    EXPECT_EQ(run.status, 2) << errors();
    EXPECT_NE(errors().find("corvane-cli send: the recipients could not be read: "), std::string::npos)
        << errors();
    // The closing line of a run is absent, since no transmission took place.
    EXPECT_EQ(run.out.find("Mail transmission ended."), std::string::npos);
    EXPECT_TRUE(server.events("mail").empty());
}

TEST_F(CliSendTest, PreviewWritesEveryMessageAndNoServerGivesExitThree) {
    makeProject(3);
    // --all with --out writes one file per record, named 0001.eml, 0002.eml and so on.
    auto preview = cli("preview " + file("p.kly") + " --all --out " + file("out") + " --charset iso-2022-jp");
    ASSERT_EQ(preview.status, 0) << errors();
    for (const char* name : {"0001.eml", "0002.eml", "0003.eml"})
        EXPECT_TRUE(std::filesystem::exists(root / "out" / name)) << name;
    // --record 2 prints that record's mail to standard output instead of writing a file.
    auto one = cli("preview " + file("p.kly") + " --record 2 --charset iso-2022-jp");
    EXPECT_NE(one.out.find("To: user2@example.com"), std::string::npos) << one.out;
    // Record 9 does not exist in a project of three records, so preview exits 2.
    EXPECT_EQ(cli("preview " + file("p.kly") + " --record 9").status, 2);

    ASSERT_EQ(cli("settings set SETUP SMTPServer 127.0.0.1").status, 0);
    ASSERT_EQ(cli("settings set SETUP SMTPPort 1").status, 0);
    // Per the test name, with no server answering on port 1, send exits 3.
    EXPECT_EQ(cli("send " + file("p.kly") + " --charset iso-2022-jp").status, 3) << errors();
    // A project file that does not exist is an input error: exit 2.
    EXPECT_EQ(cli("send " + file("missing.kly")).status, 2);
}

TEST_F(CliSendTest, WrapBreaksTheBodyBeforeTheMergeAndKeepsEachTagWhole) {
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    std::ofstream(root / "ann.csv") << "Mail Address,Name\nann@example.com,Ann\n";
    std::ofstream(root / "body.txt") << "Dear [[Name]], your order ships today.";
    ASSERT_EQ(cli("db create " + file("a.klb")).status, 0) << errors();
    ASSERT_EQ(cli("import " + file("a.klb") + " " + file("ann.csv") + " --header").status, 0) << errors();
    ASSERT_EQ(cli("project create " + file("a.kly") +
                  " --sender-address me@example.com --sender-name Me --recipient '[[Mail Address]]'"
                  " --subject Order --body-file " +
                  file("body.txt") + " --db " + file("a.klb"))
                  .status,
              0)
        << errors();
    // The width applies to the template before the merge, and a tag is never split. "Dear
    // [[Name]]" would be 13 characters, so the break falls before the tag. "[[Name]], yo" is
    // exactly 12, and "ur order shi" is 12. After the merge, the second line is only "Ann, yo".
    const std::string wrapped = "Dear \r\nAnn, yo\r\nur order shi\r\nps today.";
    auto preview = cli("preview " + file("a.kly") + " --wrap 12 --charset iso-2022-jp");
    ASSERT_EQ(preview.status, 0) << errors();
    // The wrapped body follows the empty line that ends the header.
    EXPECT_NE(preview.out.find("\r\n\r\n" + wrapped), std::string::npos) << preview.out;
    // Without --wrap, the merged sentence stays on one line.
    EXPECT_NE(cli("preview " + file("a.kly") + " --charset iso-2022-jp")
                  .out.find("Dear Ann, your order ships today."),
              std::string::npos);
    // A width of 1 is refused with exit 2.
    EXPECT_EQ(cli("preview " + file("a.kly") + " --wrap 1").status, 2);

    useServer(server.port());
    ASSERT_EQ(cli("send " + file("a.kly") + " --wrap 12 --charset iso-2022-jp").status, 0) << errors();
    const auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 1u);
    // The mail the server receives carries the same wrapped body as the preview.
    EXPECT_NE(mails[0].data.find("\r\n\r\n" + wrapped), std::string::npos) << mails[0].data;
}

TEST_F(CliSendTest, ConnectionTestOnTheStandardSettings) {
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    // With no SMTP server in the settings, smtp-test exits 2.
    EXPECT_EQ(cli("smtp-test").status, 2); // no server set
    useServer(server.port());
    auto passed = cli("smtp-test --json");
    EXPECT_EQ(passed.status, 0) << errors();
    // The JSON output must match exactly, including the port that worked and the trailing newline.
    EXPECT_EQ(passed.out, "{\"passed\":true,\"working_port\":" + std::to_string(server.port()) + "}\n");
    ASSERT_EQ(cli("settings set SETUP SMTPPort 1").status, 0);
    EXPECT_EQ(cli("smtp-test").status, 3);
    // The connection failure is also written to log.txt in the data folder.
    EXPECT_NE(read(root / "data" / "log.txt").find("Unable to connect to SMTP server."), std::string::npos);
}

// Three cases share one project copy and a fresh server each; each case expects its own exit code,
// mail count, message and saved results.
TEST_F(CliSendTest, EveryWayARunEndsHasItsOwnExitCode) {
    enum class During { Nothing, ProjectBecomesAFolder, Terminate };
    struct Case {
        const char* name;
        std::vector<std::string> server;
        During during; // done once the server stalls
        int status;
        size_t mails;        // received by the server
        const char* message; // on standard error
        const char* results; // sentResults() afterwards
    };
    // The stall case passes this path to the server with --release; the test creates the file once
    // p.kly has become a folder.
    const std::string release = (root / "release").string();
    const Case cases[] = {
        {"the server is lost after the first mail",
         {"--vanish-after", "1"},
         During::Nothing,
         3,
         1,
         "Was unable to send one or more mails.",
         "120"},
        {"the results cannot be saved after every mail went out",
         {"--stall", "mail", "--release", release},
         During::ProjectBecomesAFolder,
         1,
         3,
         "the results of this run could not be saved into",
         ""},
        {"SIGTERM while the first mail is in hand: it was not sent, and is not counted as failed",
         {"--stall", "mail"},
         During::Terminate,
         4,
         0,
         "Mail transmission has been cancelled.",
         "000"},
    };
    makeProject(3);
    // unsent.kly keeps a copy with no results, from which each case restores p.kly.
    fs::copy_file(root / "p.kly", root / "unsent.kly");
    ASSERT_EQ(cli("settings set SETUP SMTPServer 127.0.0.1").status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh: no journal of the case before applies to the new p.kly.
        for (const char* name : {"p.kly", "release", "state"})
            fs::remove_all(root / name);
        fs::copy_file(root / "unsent.kly", root / "p.kly");
        SmtpTestServer server(c.server);
        ASSERT_GT(server.port(), 0) << server.errors();
        ASSERT_EQ(cli("settings set SETUP SMTPPort " + std::to_string(server.port())).status, 0);

        // start() returns at once, so the test can act while the run is stalled on the server.
        pid_t pid = start({"send", (root / "p.kly").string(), "--charset", "iso-2022-jp", "--save"});
        ASSERT_GT(pid, 0);
        if (c.during != During::Nothing) {
            // The test waits up to a minute for the server's "stall" event before acting on the
            // running CLI.
            EXPECT_TRUE(eventually([&] { return !server.events("stall").empty(); }));
            if (c.during == During::Terminate) {
                ::kill(pid, SIGTERM);
            } else {
                // Replacing p.kly with a folder makes saving fail; writing the release file
                // afterwards lets the stalled mail through.
                fs::remove(root / "p.kly");
                fs::create_directory(root / "p.kly");
                std::ofstream(root / "release").put('\n');
            }
        }
        // finish() waits up to two minutes and kills the CLI if it has not ended by then.
        auto run = finish(pid);
        EXPECT_EQ(run.status, c.status) << errors();
        EXPECT_EQ(server.events("mail").size(), c.mails);
        EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
        if (c.during == During::Terminate) {
            EXPECT_NE(run.out.find("handed over to the server: it was not sent"), std::string::npos)
                << run.out;
            // The cancelled mail must not be reported with "( -999 )".
            EXPECT_EQ(run.out.find("( -999 )"), std::string::npos) << run.out;
        }
        // An empty expected string skips the check, as in the folder case where p.kly cannot be
        // read back.
        if (*c.results) {
            EXPECT_EQ(sentResults(), c.results) << "the results up to the end are saved";
        }
    }
}

TEST_F(CliSendTest, CharactersTheSetCannotHoldStopTheRunUnlessLossyIsGiven) {
    makeProject(3); // names 山田 <n>
    // Two projects are made from the same database, one in ISO-8859-2 and one in UTF-8.
    for (const char* charset : {"iso-8859-2", "UTF-8"}) {
        ASSERT_EQ(cli(std::string("project create ") + file(charset + std::string(".kly")) +
                      " --sender-address me@example.com --sender-name 'Łukasz Żółć' --recipient "
                      "'[[Mail Address]]' --subject 'Cześć [[Name]]' --db " +
                      file("r.klb") + " --charset " + charset)
                      .status,
                  0)
            << errors();
    }
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    useServer(server.port());

    // The error output must begin with this text: the set's name, the characters it cannot hold,
    // and each record and field that holds them.
    const std::string told = "corvane-cli: 3 of 3 mail(s) would lose characters that the character set "
                             "\"Central European (ISO-8859-2)\" cannot hold: 山 田\n"
                             "  Record 1, Name: 山田 1\n"
                             "  Record 2, Name: 山田 2\n"
                             "  Record 3, Name: 山田 3\n";
    const std::string latin2 = file("iso-8859-2.kly") + " --charset iso-8859-2";
    EXPECT_EQ(cli("preview " + latin2 + " --all --out " + file("out")).status, 2);
    // rfind(told, 0) returning 0 means the error output starts with told.
    EXPECT_EQ(errors().rfind(told, 0), 0u) << errors();
    // The refusal comes before any file is written.
    EXPECT_FALSE(fs::exists(root / "out" / "0001.eml"));
    EXPECT_EQ(cli("send " + latin2).status, 2);
    EXPECT_EQ(errors().rfind(told, 0), 0u) << errors();
    EXPECT_NE(errors().find("--lossy"), std::string::npos);
    EXPECT_TRUE(server.events("mail").empty());

    EXPECT_EQ(cli("send " + latin2 + " --lossy").status, 0) << errors();
    ASSERT_EQ(server.events("mail").size(), 3u);
    EXPECT_EQ(SubjectOf(server.events("mail")[0].data), "Cześć ?? 1");

    // In UTF-8 nothing is lost and nothing is asked; the project's texts read back as they were written.
    EXPECT_EQ(cli("send " + file("UTF-8.kly") + " --charset UTF-8").status, 0) << errors();
    // Events pile up across sends: mails 3 to 5 belong to this run, so index 3 is record 1.
    ASSERT_EQ(server.events("mail").size(), 6u);
    EXPECT_EQ(SubjectOf(server.events("mail")[3].data), "Cześć 山田 1");

    // A project written in Shift_JIS and sent in UTF-8 is converted, not read as if it were UTF-8.
    ASSERT_EQ(cli("project create " + file("sjis.kly") +
                  " --sender-address me@example.com --sender-name '山田 太郎' --recipient '[[Mail Address]]'"
                  " --subject '日本語のお知らせ [[Name]]' --db " +
                  file("r.klb") + " --charset Shift_JIS")
                  .status,
              0)
        << errors();
    // The setting no longer says Shift_JIS either: only the file's own record can tell.
    ASSERT_EQ(cli("settings set SETUP Encode " + std::to_string(corvane::charset::Utf8Row)).status, 0);
    // Only the Shift_JIS recorded in sjis.kly itself tells the CLI how to read the project's
    // texts.
    EXPECT_EQ(cli("send " + file("sjis.kly") + " --charset UTF-8").status, 0) << errors();
    ASSERT_EQ(server.events("mail").size(), 9u);
    // Index 6 is record 1 of this third send; InspectMail reports facts about the message as named
    // keys.
    corvane::test::MailFacts sent = corvane::test::InspectMail(server.events("mail")[6].data, root);
    EXPECT_EQ(sent["subject"], "日本語のお知らせ 山田 1");
    EXPECT_EQ(sent["from.names"], "山田 太郎");
    EXPECT_EQ(sent["part0.charset"], "UTF-8");
}

TEST_F(CliSendTest, ASenderDomainBeyondAsciiTravelsAsIdna) {
    makeProject(1);
    ASSERT_EQ(
        cli("project create " + file("idn.kly") +
            " --sender-address 'info@bücher.example' --sender-name Bücher --recipient '[[Mail Address]]'"
            " --subject Hi --db " +
            file("r.klb") + " --charset UTF-8")
            .status,
        0)
        << errors();
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    useServer(server.port());
    ASSERT_EQ(cli("send " + file("idn.kly") + " --charset UTF-8").status, 0) << errors();
    const auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 1u);
    // The envelope sender uses the ASCII IDNA form of the domain.
    EXPECT_EQ(mails[0].from, "info@xn--bcher-kva.example");
    corvane::test::MailFacts facts = corvane::test::InspectMail(mails[0].data, root);
    EXPECT_EQ(facts["from"], "info@xn--bcher-kva.example");
    EXPECT_EQ(facts["header_ascii"], "1");
    // The Message-ID ends with the same ASCII form of the domain.
    EXPECT_NE(mails[0].data.find("@xn--bcher-kva.example>\r\n"), std::string::npos); // the Message-ID
}

TEST_F(CliSendTest, EachRecipientsOneClickLinkIsTheirOwn) {
    makeProject(3);
    // The tags in the URL are merged and percent-encoded for each record.
    ASSERT_EQ(cli("settings set UNSUBSCRIBE ListUnsubscribeUrl "
                  "'https://example.com/u?to=[[Mail Address]]&n=[[Name]]'")
                  .status,
              0)
        << errors();
    ASSERT_EQ(cli("preview " + file("p.kly") + " --all --out " + file("out")).status, 0) << errors();
    for (int i = 1; i <= 3; ++i) {
        // Names are built as "000" plus the number, which matches 0001 to 0003 here.
        std::ifstream in(root / "out" / ("000" + std::to_string(i) + ".eml"), std::ios::binary);
        const std::string mail{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        corvane::test::MailFacts facts = corvane::test::InspectMail(mail, root);
        // the values percent-encoded: "@" and the name's UTF-8 bytes cannot change the address
        const std::string link = "<https://example.com/u?to=user" + std::to_string(i) +
                                 "%40example.com&n=%E5%B1%B1%E7%94%B0%20" + std::to_string(i) + ">";
        EXPECT_NE(facts["list-unsubscribe"].find(link), std::string::npos) << facts["list-unsubscribe"];
        EXPECT_EQ(facts["list-unsubscribe-post"], "List-Unsubscribe=One-Click");
    }

    // One link for every recipient unsubscribes nobody, or everybody: the run does not start.
    ASSERT_EQ(cli("settings set UNSUBSCRIBE ListUnsubscribeUrl https://example.com/u").status, 0);
    // A URL without any tag is refused with exit 2 before the run starts.
    EXPECT_EQ(cli("send " + file("p.kly")).status, 2);
    EXPECT_NE(errors().find("the one-click unsubscribe address does not name each recipient"),
              std::string::npos)
        << errors();

    // A test mail has no record to name: it offers no one-click link rather than one with the tag in it.
    ASSERT_EQ(
        cli("settings set UNSUBSCRIBE ListUnsubscribeUrl 'https://example.com/u?to=[[Mail Address]]'").status,
        0);
    // StopMail supplies a mailto address, the only List-Unsubscribe entry a mail without a record
    // gets.
    ASSERT_EQ(cli("settings set UNSUBSCRIBE StopMail stop@example.com").status, 0);
    // A fixed recipient and no --db give a project with no records to merge.
    ASSERT_EQ(
        cli("project create " + file("one.kly") +
            " --sender-address me@example.com --sender-name Me --recipient ann@example.com --subject Hi")
            .status,
        0)
        << errors();
    const corvane::test::CliRun single = cli("preview " + file("one.kly"));
    ASSERT_EQ(single.status, 0) << errors();
    // No unmerged tag is left in the previewed mail.
    EXPECT_EQ(single.out.find("[["), std::string::npos);
    EXPECT_EQ(single.out.find("List-Unsubscribe-Post"), std::string::npos);
    EXPECT_NE(single.out.find("List-Unsubscribe: <mailto:stop@example.com"), std::string::npos) << single.out;
}

TEST_F(CliSendTest, UnsubscribeLinksAndSigningAreSetUpWithTheSettingsCommand) {
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    makeProject(2);
    // List-Unsubscribe is on by default: "1".
    EXPECT_EQ(cli("settings get UNSUBSCRIBE ListUnsubscribe").out, "1\n");
    const std::pair<const char*, std::string> values[] = {
        {"SETUP SMTPServer", "127.0.0.1"},
        {"SETUP SMTPPort", std::to_string(server.port())},
        {"UNSUBSCRIBE StopMail", "stop@example.com"},
        {"UNSUBSCRIBE UnsubscribeEmailSubjectIncluding", "REMOVE"},
        {"DKIM Domain", "example.com"},
        {"DKIM Selector", "s2026"},
        {"DKIM PrivateKeyFile", file("dkim.pem")},
    };
    for (const auto& [key, value] : values)
        ASSERT_EQ(cli(std::string("settings set ") + key + " " + value).status, 0) << errors();

    // No key there yet: the run says so and sends nothing.
    auto refused = cli("send " + file("p.kly") + " --charset iso-2022-jp");
    // Exit 1, with no connection made: the key file is read before connecting.
    EXPECT_EQ(refused.status, 1) << errors();
    EXPECT_NE(refused.out.find("dkim.pem cannot be read"), std::string::npos) << refused.out;
    EXPECT_EQ(server.events("connect").size(), 0u);

    // openssl writes an Ed25519 key to the path already set in the DKIM settings.
    ASSERT_EQ(
        std::system(("openssl genpkey -algorithm ed25519 -out " + file("dkim.pem") + " 2>/dev/null").c_str()),
        0);
    auto sent = cli("send " + file("p.kly") + " --charset iso-2022-jp");
    ASSERT_EQ(sent.status, 0) << errors() << sent.out;
    const auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 2u);
    // The signature header comes first in each mail, shown here on the second.
    EXPECT_TRUE(mails[1].data.starts_with("DKIM-Signature: v=1; a=ed25519-sha256;")) << mails[1].data;
    // The StopMail address and the subject setting combine into the mailto link.
    EXPECT_NE(mails[1].data.find("\r\nList-Unsubscribe: <mailto:stop@example.com?subject=REMOVE>\r\n"),
              std::string::npos);
}
