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

} // namespace
