// A mailbox check deletes a processed mail only after the database change it caused is durable: killed at
// any moment, the next check finds every mail whose change is not yet saved, and acting twice is harmless.
// corvane-cli runs against dovecot through a relay that stops at a chosen POP3 command, where the test kills
// it; the core check is also run with make-durable steps that fail or lose the session.
#include "../servers/DovecotServer.h"
#include "DbFixture.h"
#include "MailboxTestSupport.h"
#include "StallingPop3Proxy.h"
#include "app/PasswordEncoding.h"
#include "mailbox/AppliedMails.h"
#include "mailbox/BouncePhrases.h"
#include "mailbox/Pop3Client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <spawn.h>

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using Hold = test::StallingPop3Proxy::Hold;

class MailboxDurability : public test::DbFixture {
protected:
    std::set<std::string> failed;

    void SetUp() override {
        DbFixture::SetUp();
        for (const auto& s : test::BounceSamples()) {
            insert(s.failedRecipient);
            failed.insert(s.failedRecipient);
        }
        insert("gina.hart@example.com");
        ASSERT_NO_THROW(data->DbSaveAs(pristine()));
    }
    [[nodiscard]] fs::path pristine() const { return root / "pristine.klb"; }

    /// Six returned mails among four ordinary ones.
    static void fillMailbox(test::DovecotServer& server) {
        for (size_t i = 0; i < 6; ++i) {
            server.AddMessage(test::ReadMailSample(test::BounceSamples()[i].file));
            if (i < 4)
                server.AddMessage(test::ReadMailSample(test::OrdinarySamples()[i]));
        }
    }
    /// The returned mails still on the server (the check never deletes the four ordinary ones).
    static size_t returnedLeft(const test::DovecotServer& server) { return server.Messages().size() - 4; }

    std::set<std::string> bounced(db::TDbData& d) {
        d.SetCurrentGroup(db::BouncedGroupId);
        d.SetDisplayMode(db::DisplayMode::All);
        std::set<std::string> members;
        for (int p = 0; p < d.View().count(); ++p)
            members.insert(d.View().row(p).fields[0]);
        return members;
    }
    /// The Bounced group of the database file `klb`.
    std::set<std::string> bouncedInFile(const fs::path& klb) {
        auto copy = makeData(100);
        copy->DbOpenCopy(klb);
        EXPECT_TRUE(copy->DbConnect());
        auto members = bounced(*copy);
        copy->DbDisconnect(true);
        return members;
    }

    void writeSettings(int port) {
        fs::create_directories(root / "data");
        std::ofstream(root / "data" / "Corvane.ini")
            << "[SETUP]\r\nPOPServer=127.0.0.1\r\nPOPPort=" << port
            << "\r\nPOPSSL=0\r\nUserID=" << test::DovecotServer::User
            << "\r\nPassword=" << app::EncodePassword(test::DovecotServer::Password)
            << "\r\n[BOUNCED]\r\nMoveBouncedRecipient=1\r\nDelBouncedEmail=1\r\n";
    }

    /// Starts corvane-cli with `args`; its process id.
    pid_t startCli(const std::string& args) {
        const std::string command = "exec env XDG_STATE_HOME='" + (root / "state").string() +
                                    "' '" CORVANE_BIN_DIR "/corvane-cli' --data-dir '" +
                                    (root / "data").string() + "' " + args + " >'" +
                                    (root / "killed-out").string() + "' 2>'" +
                                    (root / "killed-err").string() + "' </dev/null";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        return pid;
    }
};

TEST_F(MailboxDurability, KilledCheckLosesNoReturnedMail) {
    struct Case {
        const char* name;
        const char* command; ///< where the relay stops (empty: nowhere, the check runs to its end)
        int occurrence;
        Hold hold;
        bool savedWhenKilled;      ///< DB.klb holds the moves when the CLI is killed
        size_t returnedWhenKilled; ///< returned mails still on the server then
    };
    const Case cases[] = {
        {"while reading the third header", "TOP", 3, Hold::Command, false, 6},
        {"after acting on the database, before the save", "NOOP", 2, Hold::Command, false, 6},
        {"after the save, before any DELE", "NOOP", 3, Hold::Command, true, 6},
        {"between the second and third DELE", "DELE", 3, Hold::Command, true, 6},
        {"QUIT not yet at the server", "QUIT", 1, Hold::Command, true, 6},
        {"QUIT done, its answer not yet read", "QUIT", 1, Hold::Answer, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path klb = root / "recipients.klb";
        fs::copy_file(pristine(), klb, fs::copy_options::overwrite_existing);
        test::DovecotServer server;
        fillMailbox(server);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;

        {
            test::StallingPop3Proxy proxy(server.Account().port, c.command, c.occurrence, c.hold);
            writeSettings(proxy.Port());
            const pid_t pid = startCli("check-bounces '" + klb.string() + "' --save");
            int status = 0;
            const bool held = proxy.WaitUntilHeld([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
            ASSERT_TRUE(held) << "the CLI ended first";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        } // the relay drops the server's side without QUIT
        EXPECT_EQ(returnedLeft(server), c.returnedWhenKilled);
        EXPECT_EQ(bouncedInFile(klb), c.savedWhenKilled ? failed : std::set<std::string>{});

        // The natural next check, straight to the server.
        writeSettings(server.Account().port);
        const auto run = test::RunCli(root, "check-bounces '" + klb.string() + "' --save");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(returnedLeft(server), 0u);
        EXPECT_EQ(server.Messages().size(), 4u);
        EXPECT_EQ(bouncedInFile(klb), failed);
    }
}

TEST_F(MailboxDurability, WithoutSaveNothingIsDeleted) {
    const fs::path klb = pristine();
    test::DovecotServer server;
    fillMailbox(server);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    writeSettings(server.Account().port);

    auto run = test::RunCli(root, "--json check-bounces '" + klb.string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"mails_deleted\":0,\"mails_kept\":6"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("6 processed mails were left on the server"), std::string::npos) << run.err;
    EXPECT_EQ(server.Messages().size(), 10u);
    EXPECT_TRUE(bouncedInFile(klb).empty());

    run = test::RunCli(root, "--json check-bounces '" + klb.string() + "' --save");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"mails_deleted\":6,\"mails_kept\":0"), std::string::npos) << run.out;
    EXPECT_EQ(server.Messages().size(), 4u);
    EXPECT_EQ(bouncedInFile(klb), failed);
}

TEST_F(MailboxDurability, MailsStayUntilTheChangesAreDurable) {
    struct Case {
        const char* name;
        bool withStep;
        bool stepSucceeds;
        bool loseSessionAndFirstOrdinaryMail; ///< during the step: numbers shift in the next session
        int deleted;
        const char* kept; ///< part of the reason given, or empty when none stayed
    };
    const Case cases[] = {
        {"no make-durable step", false, false, false, 0, "not saved"},
        {"the save fails", true, false, false, 0, "could not be saved: disk full"},
        {"saved, then deleted in the reading session", true, true, false, 6, ""},
        {"session lost and numbers shifted during the save", true, true, true, 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data->DbDisconnect(true);
        data = makeData(100);
        data->DbOpenCopy(pristine());
        ASSERT_TRUE(data->DbConnect());
        test::DovecotServer server;
        fillMailbox(server);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        const std::string removed = test::ReadMailSample(test::OrdinarySamples()[0]);

        test::RecordingObserver observer;
        mailbox::MailboxCheck check(server.Account(), {true, true, mailbox::DefaultBouncePhrases()}, *data,
                                    observer);
        std::vector<mailbox::Pop3Client*> sessions;
        check.setSessionFactory([&] {
            auto session = std::make_unique<mailbox::Pop3Client>();
            sessions.push_back(session.get());
            return session;
        });
        if (c.withStep) {
            check.setMakeDurable([&](std::string& why) {
                data->DbCommit(false);
                if (c.loseSessionAndFirstOrdinaryMail) {
                    sessions.front()->Disconnect(false);
                    for (const char* sub : {"new", "cur"})
                        for (const auto& f : fs::directory_iterator(server.Root() / "Maildir" / sub)) {
                            std::ifstream in(f.path(), std::ios::binary);
                            std::stringstream text;
                            text << in.rdbuf();
                            if (text.str() == removed)
                                fs::remove(f.path());
                        }
                }
                why = "disk full";
                return c.stepSucceeds;
            });
        }
        const auto result = check.Run();
        EXPECT_EQ(result.text, "Completed (6 addresses were moved to Bounced Emails group)")
            << result.errorText;
        EXPECT_EQ(bounced(*data), failed);
        EXPECT_EQ(result.mailsToDelete, 6);
        EXPECT_EQ(result.mailsDeleted, c.deleted);
        EXPECT_EQ(sessions.size(), c.loseSessionAndFirstOrdinaryMail ? 2u : 1u);
        if (*c.kept) {
            EXPECT_NE(result.keptReason.find(c.kept), std::string::npos) << result.keptReason;
        } else {
            EXPECT_EQ(result.keptReason, "");
        }
        // Exactly the returned mails went; the ordinary ones are all still there.
        std::vector<std::string> expected;
        for (size_t i = 0; i < 4; ++i) {
            const std::string ordinary = test::ReadMailSample(test::OrdinarySamples()[i]);
            if (!(c.loseSessionAndFirstOrdinaryMail && ordinary == removed))
                expected.push_back(ordinary);
        }
        const auto left = server.Messages();
        EXPECT_EQ(left.size(), (c.deleted ? 0u : 6u) + expected.size());
        if (c.deleted) {
            EXPECT_EQ(left, expected);
        }
    }
}

TEST(AppliedMails, FoundAgainByMessageIdAndSizeWithoutUidl) {
    auto mail = [](const std::string& id, const std::string& body) {
        return (id.empty() ? std::string() : "Message-ID: <" + id + ">\r\n") + "Subject: x\r\n\r\n" + body;
    };
    auto identity = [&](int number, const std::string& id, const std::string& body) {
        return mailbox::MailIdentity{number, "", id.empty() ? "" : "<" + id + ">",
                                     static_cast<std::int64_t>(mail(id, body).size())};
    };
    test::ScriptedMailbox box;
    box.knowsUidl = false;
    // The mailbox as it is now: the first mail of the session that read them has gone.
    box.messages = {mail("b@x", "bbb"),  mail("c@x", "ccc"), mail("d@x", "ddd"), mail("", "eee"),
                    mail("b@x", "bbbb"), mail("f@x", "fff"), mail("f@x", "fff")};
    const std::vector<mailbox::MailIdentity> applied = {
        identity(2, "b@x", "bbb"), // message 5 has the same Message-ID but another size
        identity(4, "d@x", "ddd"),
        identity(5, "", "eee"), // without a Message-ID it cannot be told apart safely: it stays
        identity(7, "f@x", "fff"),
        identity(8, "f@x", "fff"), // the same mail twice: both copies go
    };
    test::ScriptedSession session(box);
    EXPECT_EQ(mailbox::FindMailsAgain(session, applied), (std::vector<int>{1, 3, 6, 7}));
}

TEST_F(MailboxDurability, ServerWithoutUidl) {
    test::ScriptedMailbox box;
    box.knowsUidl = false;
    for (int i = 0; i < 3; ++i)
        box.messages.push_back(test::ReadMailSample(test::BounceSamples()[4].file));
    int sessions = 0;
    test::RecordingObserver observer;
    mailbox::MailboxCheck check(test::ScriptedAccount(), {true, true, mailbox::DefaultBouncePhrases()}, *data,
                                observer);
    check.setSessionFactory([&] {
        ++sessions;
        return box.Factory()();
    });
    check.setMakeDurable(test::CommitDatabase(*data));
    const auto result = check.Run();
    // The refused UIDL costs the connection: a second session reads and deletes.
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(box.deleted, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(result.mailsDeleted, 3);
}

} // namespace
