// The POP3 client against a real dovecot on 127.0.0.1: commands, deletion at QUIT, errors and TLS.
#include "../servers/DovecotServer.h"
#include "DbFixture.h"
#include "MailboxTestSupport.h"
#include "mailbox/BouncePhrases.h"
#include "mailbox/MailboxSettings.h"
#include "mailbox/Pop3Client.h"
#include "mailbox/Pop3Error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <set>

namespace {

using corvane::mailbox::Pop3Account;
using corvane::mailbox::Pop3Client;
using corvane::mailbox::Pop3Error;
using corvane::mailbox::Pop3ErrorKind;
using corvane::test::DovecotServer;

// The first message holds a line starting with ".", which is dot-stuffed on the wire and must come
// back unstuffed.
const std::string First =
    "From: one@example.com\nTo: me@example.org\nSubject: first\n\nbody one\n.dot line\n";
const std::string Second = "From: two@example.com\nTo: me@example.org\nSubject: second\n\nbody two\n";
const std::string Third = "From: three@example.com\nSubject: third\n\nbody three\n";

class Pop3Test : public ::testing::Test {
protected:
    // Each test gets its own server, holding the three messages numbered 1 to 3 in the order they
    // were added.
    DovecotServer server;
    void SetUp() override {
        for (const auto& m : {First, Second, Third})
            server.AddMessage(m);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
    }
};

TEST_F(Pop3Test, ReadsAndDeletesOnOneConnection) {
    Pop3Client client;
    client.Connect(server.Account());
    client.Noop();
    auto stat = client.Stat();
    EXPECT_EQ(stat.count, 3);
    // Second has five LF-ended lines, and sent as CRLF each gains a byte, so its size is its
    // length plus 5.
    EXPECT_EQ(client.GetMessageSize(2), static_cast<std::int64_t>(Second.size() + 5)); // CRLF lines
    const std::string header = client.GetMessageHeader(1);
    // The header text runs up to and includes the blank line, so cutting the retrieved text at its
    // size leaves just the body.
    EXPECT_EQ(header, "From: one@example.com\r\nTo: me@example.org\r\nSubject: first\r\n\r\n");
    // Dot-stuffing is undone.
    EXPECT_EQ(client.Retrieve(1).substr(header.size()), "body one\r\n.dot line\r\n");
    client.Delete(2);
    // The numbers of the others stay until QUIT.
    EXPECT_NE(client.Retrieve(3).find("Subject: third"), std::string::npos);
    // Disconnect(true) sends QUIT, and only then does the server remove message 2, leaving first
    // and third in order.
    client.Disconnect(true);
    EXPECT_FALSE(client.IsConnected());
    auto left = server.Messages();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_NE(left[0].find("Subject: first"), std::string::npos);
    EXPECT_NE(left[1].find("Subject: third"), std::string::npos);
}

// Disconnect(false) and destruction while connected both end the session without QUIT, so the
// server keeps all three messages.
TEST_F(Pop3Test, DeletionsWithoutQuitAreForgotten) {
    {
        Pop3Client client;
        client.Connect(server.Account());
        client.Delete(1);
        client.Disconnect(false);
    }
    {
        Pop3Client client; // destroyed while connected: dropped the same way
        client.Connect(server.Account());
        client.Delete(2);
    }
    EXPECT_EQ(server.Messages().size(), 3u);
}

TEST_F(Pop3Test, ImplicitTlsVerifiesTheCertificate) {
    struct Case {
        const char* name;
        bool trustTestCa;
        bool allowUntrusted;
        bool connects;
    };
    const Case cases[] = {
        {"trusted through the CA file", true, false, true},
        {"self-signed, not trusted", false, false, false},
        {"self-signed, untrusted allowed", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Account(true) gives the implicit-TLS account with the test CA file. Without caFile, the
        // server's certificate can only be accepted when allowUntrustedCert is set.
        Pop3Account account = server.Account(true);
        if (!c.trustTestCa)
            account.caFile.clear();
        account.allowUntrustedCert = c.allowUntrusted;
        Pop3Client client;
        if (c.connects) {
            client.Connect(account);
            EXPECT_EQ(client.Stat().count, 3);
            client.Disconnect(true);
            continue;
        }
        try {
            client.Connect(account);
            ADD_FAILURE() << "connected";
        } catch (const Pop3Error& e) {
            EXPECT_EQ(e.kind(), Pop3ErrorKind::Certificate);
            // rfind(prefix, 0) == 0 checks that the text starts with prefix.
            EXPECT_EQ(std::string(e.what()).rfind("Failed to connect via SSL: Details:", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
        }
    }
}

TEST_F(Pop3Test, FailuresRaiseTheComponentTexts) {
    {
        // The server ends the session: the client never logs in anew by itself (the numbers could differ).
        Pop3Client client;
        client.Connect(server.Account());
        client.Delete(1);
        ASSERT_TRUE(server.KickSessions()) << server.Log();
        // The kick reaches the session process a moment later on a busy machine.
        bool failed = false;
        // Polls up to 50 times, 100 ms apart, so for about 5 seconds, until Stat raises an error.
        for (int i = 0; i < 50 && !failed; ++i) {
            try {
                (void)client.Stat();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            } catch (const Pop3Error&) {
                failed = true;
            }
        }
        EXPECT_TRUE(failed);
        // After the failure the client counts as disconnected, so the next command raises
        // NotConnected rather than logging in again.
        try {
            client.Noop();
            ADD_FAILURE() << "no error";
        } catch (const Pop3Error& e) {
            EXPECT_EQ(e.kind(), Pop3ErrorKind::NotConnected) << e.what();
        }
        EXPECT_FALSE(client.IsConnected());
    }
    struct Case {
        const char* name;
        std::function<void(Pop3Client&)> act;
        Pop3ErrorKind kind;
        std::string textStart;
    };
    const std::vector<Case> cases = {
        {"nobody listens",
         [&](Pop3Client& c) {
             auto a = server.Account();
             // FreePort gives a port nothing listens on, so Connect fails with a Connect error.
             a.port = DovecotServer::FreePort();
             c.Connect(a);
         },
         Pop3ErrorKind::Connect, ""},
        {"password with a line break",
         [&](Pop3Client& c) {
             auto a = server.Account();
             // A CR LF in the password could end the login line and add a DELE of its own. The
             // client must refuse it as an invalid argument.
             a.password = "x\r\nDELE 1";
             c.Connect(a);
         },
         Pop3ErrorKind::InvalidArgument, ""},
        {"message number beyond STAT",
         [&](Pop3Client& c) {
             c.Connect(server.Account());
             // STAT reports 3 messages, so number 4 is refused as InvalidArgument, though the
             // error text names the LIST response.
             c.Stat();
             (void)c.GetMessageSize(4);
         },
         Pop3ErrorKind::InvalidArgument, "Unexpected LIST response, Last Response: "},
        {"server refuses RETR",
         [&](Pop3Client& c) {
             c.Connect(server.Account());
             (void)c.Retrieve(9);
         },
         Pop3ErrorKind::Command, "Unexpected RETR response, Last Response: -ERR"},
        {"command after the session was lost",
         [&](Pop3Client& c) {
             c.Connect(server.Account());
             // The failed header request for message 9 loses the session, so the Noop that follows
             // raises NotConnected.
             try {
                 (void)c.GetMessageHeader(9);
             } catch (const Pop3Error&) {
             }
             c.Noop();
         },
         Pop3ErrorKind::NotConnected, "A graceful disconnect had occurred, Last Response: "},
        // Last: dovecot delays log-ins from an address after a failed one.
        {"wrong password",
         [&](Pop3Client& c) {
             auto a = server.Account();
             a.password = "wrong";
             c.Connect(a);
         },
         Pop3ErrorKind::Login, "Unexpected LOGIN response, Last Response: -ERR"},
    };
    // Each case runs on a fresh client. Every error text must start with the expected words, must
    // never contain the account's password, and Disconnect after a failure must not throw.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pop3Client client;
        try {
            c.act(client);
            ADD_FAILURE() << "no error";
        } catch (const Pop3Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(c.textStart, 0), 0u) << e.what();
            EXPECT_EQ(std::string(e.what()).find(DovecotServer::Password), std::string::npos);
        }
        client.Disconnect(true); // nothing to do after a failure
    }
    // The kicked session's DELE was never made final by a QUIT, and no case deleted anything, so
    // all three messages remain.
    EXPECT_EQ(server.Messages().size(), 3u);
}

/// A returned mail from user<n>@example.com naming the same address as failed.
std::string NumberedBounce(int n) {
    // The tests count each of these as a returned mail for user<n>, one of the ten addresses that
    // MailboxCheckRun's SetUp inserts.
    const std::string address = "user" + std::to_string(n) + "@example.com";
    return "From: " + address + "\r\nSubject: Mail delivery failed\r\nX-Failed-Recipients: " + address +
           "\r\n\r\nbody " + std::to_string(n) + "\r\n";
}

/// The check machinery shared by both checks: order of operations, progress, stop and failures.
class MailboxCheckRun : public corvane::test::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // The addresses user1 to user10 exist before every check, so each numbered returned mail
        // up to 10 has an address to move.
        for (int n = 1; n <= 10; ++n)
            insert("user" + std::to_string(n) + "@example.com");
    }
    // Gives the member count of the group with that id, or -1 if ListGroups lists no such group.
    std::int64_t groupSize(int groupId) {
        for (const auto& g : data->ListGroups())
            if (g.id == groupId)
                return g.members;
        return -1;
    }
    static corvane::mailbox::ReturnedMailOptions bounceOptions() {
        // The options' fields are given by position: two flags set to true, then the default
        // bounce phrases.
        return {true, true, corvane::mailbox::DefaultBouncePhrases()};
    }
    /// A returned-mail check of `messages` numbered returned mails on `server` (started here), the
    /// database committed as its save; `arrange` sets `observer` up to stop the check on the way.
    corvane::mailbox::CheckResult
    checkStoppedBy(DovecotServer& server, int messages, corvane::test::RecordingObserver& observer,
                   const std::function<void(corvane::mailbox::MailboxCheck&)>& arrange) {
        for (int n = 1; n <= messages; ++n)
            server.AddMessage(NumberedBounce(n));
        std::string error;
        EXPECT_TRUE(server.Start(error)) << error;
        corvane::mailbox::MailboxCheck check(server.Account(), bounceOptions(), *data, observer);
        check.setMakeDurable(corvane::test::CommitDatabase(*data));
        // The arrange step must run before Start, so that the observer's hooks are in place when
        // the worker reports. Wait returns only after the run ends, and only then is Result read.
        arrange(check);
        check.Start();
        check.Wait();
        return check.Result();
    }
};

TEST_F(MailboxCheckRun, EmptyMailboxAndWrongPassword) {
    using corvane::mailbox::CheckStatus;
    struct Case {
        const char* name;
        std::string password;
        CheckStatus status;
        const char* text;
        int range;
    };
    // range is the progress range the observer must end with: 0 for the empty mailbox, -1 when
    // log-in fails.
    const Case cases[] = {
        {"empty mailbox", DovecotServer::Password, CheckStatus::Completed,
         "Completed (0 addresses were moved to Bounced Emails group)", 0},
        {"wrong password", "wrong", CheckStatus::CannotConnect,
         "Cannot connect to POP server, check POP server settings.", -1},
    };
    DovecotServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto account = server.Account();
        account.password = c.password;
        corvane::test::RecordingObserver observer;
        corvane::mailbox::MailboxCheck check(account, bounceOptions(), *data, observer);
        // Both cases log to the same file, which is read after the loop. It must hold the LOGIN
        // error text but not the wrong password.
        check.setLogFile(root / "log.txt");
        auto result = check.Run();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.text, c.text);
        // A warning is expected exactly when the check did not complete.
        EXPECT_EQ(result.warning, c.status != CheckStatus::Completed);
        EXPECT_EQ(observer.range, c.range);
        EXPECT_TRUE(observer.finishedCalled);
        EXPECT_EQ(observer.texts.front(), "Connecting to Pop3 Server (127.0.0.1)...");
        EXPECT_EQ(groupSize(corvane::db::BouncedGroupId), 0);
    }
    std::ifstream in(root / "log.txt");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("Unexpected LOGIN response, Last Response: -ERR"), std::string::npos)
        << log.str();
    EXPECT_EQ(log.str().find("wrong"), std::string::npos);
}

TEST_F(MailboxCheckRun, StopDuringMessageFiveOfTen) {
    DovecotServer server;
    corvane::test::RecordingObserver observer;
    const auto result = checkStoppedBy(server, 10, observer, [&](corvane::mailbox::MailboxCheck& check) {
        // onProgressing is called with the number of the message in hand. Asking to stop at 5
        // still lets message 5 finish, so 5 addresses move and 5 mails are deleted at QUIT.
        observer.onProgressing = [&](int count) {
            if (count == 5)
                check.RequestStop(); // from the worker, while message 5 is in hand
        };
    });
    EXPECT_EQ(result.text, "Stopped (5 addresses were moved to Bounced Emails group). 5 processed mails were "
                           "deleted on the server.")
        << result.errorText;
    EXPECT_TRUE(result.warning);
    EXPECT_TRUE(result.stopRequested);
    EXPECT_EQ(observer.position, 5);
    EXPECT_EQ(groupSize(corvane::db::BouncedGroupId), 5);
    // QUIT made the deletions of messages 1 to 5 final.
    const auto left = server.Messages();
    ASSERT_EQ(left.size(), 5u);
    // The five mails left are 6 to 10, in order.
    EXPECT_NE(left.front().find("user6@example.com"), std::string::npos);
}

TEST_F(MailboxCheckRun, AStopDuringTheDeletionsSaysTheCheckWasFinished) {
    DovecotServer server;
    corvane::test::RecordingObserver observer;
    const auto result = checkStoppedBy(server, 4, observer, [&](corvane::mailbox::MailboxCheck& check) {
        // A stop that arrives once the Deleting step has begun does not cut that step short. The
        // status stays Completed, all four addresses move and the server ends empty.
        observer.onStep = [&](corvane::mailbox::CheckStep step) {
            if (step == corvane::mailbox::CheckStep::Deleting)
                check.RequestStop(); // every message was read; the deletions go on as the save allowed
        };
    });
    EXPECT_EQ(result.text, "Completed (4 addresses were moved to Bounced Emails group). The stop came after "
                           "every message had been read, so the check was finished: 4 processed mails were "
                           "deleted on the server.")
        << result.errorText;
    EXPECT_EQ(result.status, corvane::mailbox::CheckStatus::Completed);
    EXPECT_EQ(groupSize(corvane::db::BouncedGroupId), 4);
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(MailboxCheckRun, MessageSevenCannotBeRead) {
    using corvane::mailbox::CheckKind;
    struct Case {
        const char* name;
        CheckKind kind;
        const char* text;
        std::int64_t bounced, unsubscribed;
    };
    const Case cases[] = {
        {"returned mail acts on messages 1 to 6", CheckKind::ReturnedMail,
         "Completed (6 addresses were moved to Bounced Emails group)", 6, 0},
        {"unsubscribe changes nothing", CheckKind::Unsubscribe,
         "An unexpected POP3 exception has occurred, Error: Out of mail array", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh database holding the ten addresses, so moves made in the first
        // case do not count in the second.
        data = makeData(100);
        data->DbMakeWorkingPath();
        ASSERT_TRUE(data->DbCreate(data->WorkingPath()));
        ASSERT_TRUE(data->DbConnect());
        for (int n = 1; n <= 10; ++n)
            insert("user" + std::to_string(n) + "@example.com");
        corvane::test::ScriptedMailbox box;
        for (int n = 1; n <= 10; ++n)
            box.messages.push_back(NumberedBounce(n));
        // The scripted mailbox fails the size request for message 7. Both kinds of check read only
        // headers 1 to 6 and still send QUIT.
        box.failSizeAt = 7;
        corvane::test::RecordingObserver observer;
        Pop3Account account;
        account.server = "pop.example.com";
        account.user = "u";
        account.password = "p";
        corvane::mailbox::UnsubscribeOptions everyMail;
        everyMail.useAllMail = true;
        everyMail.checkAllMail = true;
        // The same MailboxCheck type runs either check; the options type passed to the constructor
        // chooses the kind.
        auto check =
            c.kind == CheckKind::ReturnedMail
                ? std::make_unique<corvane::mailbox::MailboxCheck>(account, bounceOptions(), *data, observer)
                : std::make_unique<corvane::mailbox::MailboxCheck>(account, everyMail, *data, observer);
        // The session factory stands in for the real POP3 connection, so the account's server and
        // user are never contacted.
        check->setSessionFactory(box.Factory());
        auto result = check->Run();
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(box.headersRead, (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_TRUE(box.quitSent);
        // The returned-mail check keeps what messages 1 to 6 gave. The unsubscribe check ends with
        // the exception text and changes neither group.
        EXPECT_EQ(groupSize(corvane::db::BouncedGroupId), c.bounced);
        EXPECT_EQ(groupSize(corvane::db::UnsubscribeGroupId), c.unsubscribed);
    }
}

TEST_F(MailboxCheckRun, ConnectionTestLogsFailuresWithoutThePassword) {
    DovecotServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const auto logFile = root / "log.txt";
    std::ofstream(logFile) << "old line\n";
    // A connection test that succeeds removes the log file, and with it the old line.
    auto ok = corvane::mailbox::TestPop3Connection(server.Account(true), logFile);
    EXPECT_TRUE(ok.connected) << ok.errorText;
    EXPECT_FALSE(std::filesystem::exists(logFile)); // emptied, nothing to say

    auto account = server.Account();
    account.password = "not-the-password";
    auto failed = corvane::mailbox::TestPop3Connection(account, logFile);
    EXPECT_FALSE(failed.connected);
    std::ifstream in(logFile);
    std::stringstream log;
    log << in.rdbuf();
    // On failure the log holds a line naming server, port and user, followed by the LOGIN error
    // text, but never the password that was used.
    const std::string expected =
        "Unable to connect to POP3 server. ( 127.0.0.1:" + std::to_string(account.port) + " / alice )\n";
    EXPECT_NE(log.str().find(expected), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("Unexpected LOGIN response, Last Response: -ERR"), std::string::npos);
    EXPECT_EQ(log.str().find("not-the-password"), std::string::npos);
}

} // namespace
