// Unsubscribe processing: the keyword test on raw subjects, the messages examined, deletion and the
// database actions, against dovecot, and the corvane-cli command.
#include "../servers/DovecotServer.h"
#include "DbFixture.h"
#include "MailboxTestSupport.h"
#include "mailbox/UnsubscribeDetector.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace corvane;

// A plain subject matches when the keyword appears in any letter case. An encoded subject matches
// only when its encoded words carry the keyword and nothing more. Its charset name is read
// regardless of case, words folded with CR LF and a blank join up, and a plain keyword beside an
// encoded word is ignored.
TEST(UnsubscribeKeyword, RawSubjectTest) {
    struct Case {
        const char* name;
        const char* subject; // raw, folding kept
        const char* keyword;
        bool request;
    };
    const Case cases[] = {
        {"plain, other letter case", "Please UNSUBSCRIBE me", "unsubscribe", true},
        {"plain, keyword missing", "Your offers", "unsubscribe", false},
        {"ISO-2022-JP word holding only the keyword", "=?ISO-2022-JP?B?GyRCR1s/LkRkO18bKEI=?=", "配信停止",
         true},
        {"ISO-2022-JP word carrying more text",
         "=?ISO-2022-JP?B?GyRCR1s/LkRkO18kNyRGJC8kQCQ1JCQbKEI=?=", "配信停止", false},
        {"UTF-8 word, charset name in other case", "=?utf-8?B?6YWN5L+h5YGc5q2i?=", "配信停止", true},
        {"two words joined by CR LF and a blank",
         "=?UTF-8?B?dW5zdWJzY3JpYmUg?=\r\n =?UTF-8?B?bWU=?=", "unsubscribe me", true},
        {"encoded subject, keyword in the clear does not count", "=?UTF-8?B?eHl6?= unsubscribe",
         "unsubscribe", false},
        {"empty keyword matches nothing", "anything", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mailbox::HoldsUnsubscribeKeyword(c.subject, c.keyword), c.request);
    }
    // EncodeKeyword gives the folded multi-word form, the same shape as the joined-words case
    // above. SubjectCharset reads the charset name from the encoded word.
    EXPECT_EQ(mailbox::EncodeKeyword("unsubscribe  me", "UTF-8"),
              "=?UTF-8?B?dW5zdWJzY3JpYmUgIA==?=\r\n =?UTF-8?B?bWU=?=");
    EXPECT_EQ(mailbox::SubjectCharset("=?Shift_JIS?B?gqA=?="), "Shift_JIS");
}

// Each case rebuilds its database, so moves made in an earlier case never reach the next one.
class UnsubscribeCheck : public test::DbFixture {
protected:
    // makeData(100) replaces any earlier data. The database is created at a new working path,
    // connected, and given one record per address.
    void freshDatabase(const std::vector<std::string>& addresses) {
        data = makeData(100);
        data->DbMakeWorkingPath();
        ASSERT_TRUE(data->DbCreate(data->WorkingPath()));
        ASSERT_TRUE(data->DbConnect());
        for (const auto& a : addresses)
            insert(a);
    }
    // Leaves the view on the unsubscribe group in display mode All, then collects the first field
    // of each row, the address.
    std::set<std::string> unsubscribed() {
        data->SetCurrentGroup(db::UnsubscribeGroupId);
        data->SetDisplayMode(db::DisplayMode::All);
        std::set<std::string> members;
        for (int p = 0; p < data->View().count(); ++p)
            members.insert(data->View().row(p).fields[0]);
        return members;
    }
    // Reduces each raw message to its From address, so the mails left on the server are compared
    // by sender rather than byte for byte.
    static std::vector<std::string> senders(const std::vector<std::string>& messages) {
        std::vector<std::string> out;
        for (const auto& m : messages)
            out.push_back(mailbox::AddressForm(mailbox::MailMessage(m).Header("From")));
        return out;
    }
};

// Anna's request is stored twice, yet she appears once among the requests and once among the
// moves. The unknown sender counts as a request but moves nothing. With useAllMail every sender is
// a request. Deletion removes only requests from known addresses, so the stranger's mail stays.
TEST_F(UnsubscribeCheck, KeywordRequestsAndDeletion) {
    const std::string encodedAlone =
        test::ReadMailSample("unsubscribe-request-encoded-keyword-iso2022jp.eml");
    const std::vector<std::string> mailbox = {
        encodedAlone,                                                                // anna: request
        test::ReadMailSample("ordinary-meeting-notes.eml"),                          // gina: no request
        test::ReadMailSample("unsubscribe-request-encoded-longer-subject.eml"),      // bruno: no request
        encodedAlone,                                                                // anna again
        test::ReadMailSample("unsubscribe-request-8bit-subject-unknown-sender.eml"), // unknown sender
    };
    struct Case {
        const char* name;
        bool useAllMail;
        bool deleteAfterCheck;
        std::vector<std::string> requests;
        std::set<std::string> moved;
        std::vector<size_t> left; // indexes into mailbox
    };
    const std::vector<Case> cases = {
        {"keyword, delete known requests",
         false,
         true,
         {"anna.berg@example.org", "stranger@example.com"},
         {"anna.berg@example.org"},
         {1, 2, 4}},
        {"keyword, keep the mails",
         false,
         false,
         {"anna.berg@example.org", "stranger@example.com"},
         {"anna.berg@example.org"},
         {0, 1, 2, 3, 4}},
        {"every mail is a request",
         true,
         true,
         {"anna.berg@example.org", "gina.hart@example.com", "bruno.costa@example.net",
          "stranger@example.com"},
         {"anna.berg@example.org", "gina.hart@example.com", "bruno.costa@example.net"},
         {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshDatabase({"anna.berg@example.org", "gina.hart@example.com", "bruno.costa@example.net"});
        // A new server per case, because deletion in one case changes the mailbox the next case
        // would see.
        test::DovecotServer server;
        for (const auto& m : mailbox)
            server.AddMessage(m);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        mailbox::UnsubscribeOptions options;
        options.useAllMail = c.useAllMail;
        options.keyword = "配信停止";
        options.checkAllMail = true;
        options.deleteAfterCheck = c.deleteAfterCheck;
        test::RecordingObserver observer;
        mailbox::MailboxCheck check(server.Account(), options, *data, observer);
        // The check is given a way to commit its moves. The command-line test shows that without a
        // durable save the request stays on the server.
        check.setMakeDurable(test::CommitDatabase(*data));
        const auto result = check.Run();
        EXPECT_EQ(result.addresses, c.requests);
        EXPECT_EQ(result.count, static_cast<int>(c.moved.size()));
        // The completion text counts the addresses moved, not the requests received.
        EXPECT_EQ(result.text, "Completed (" + std::to_string(c.moved.size()) +
                                   " addresses were moved to unsubscribed mail group)");
        EXPECT_EQ(unsubscribed(), c.moved);
        std::vector<std::string> expectedLeft;
        for (size_t i : c.left)
            expectedLeft.push_back(mailbox[i]);
        EXPECT_EQ(senders(server.Messages()), senders(expectedLeft));
    }
}

// With checkAllMail off, only the newest lastMails messages are examined: 10 of 25 means messages
// 16 to 25. A count above the mailbox size takes all of it and a negative count takes none.
// checkAllMail overrides lastMails.
TEST_F(UnsubscribeCheck, NewestMessagesWindow) {
    std::vector<std::string> everyone;
    // One server serves every case; no deletion is asked for, so all 25 messages stay to the end.
    test::DovecotServer server;
    for (int n = 1; n <= 25; ++n) {
        everyone.push_back("user" + std::to_string(n) + "@example.com");
        server.AddMessage("From: " + everyone.back() + "\r\nSubject: unsubscribe\r\n\r\nstop\r\n");
    }
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    struct Case {
        const char* name;
        bool checkAllMail;
        int lastMails;
        int firstExamined; // 0: none
    };
    const Case cases[] = {
        {"last 10 of 25", false, 10, 16},
        {"more than the mailbox holds", false, 40, 1},
        {"negative means none", false, -3, 0},
        {"every message", true, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshDatabase(everyone);
        mailbox::UnsubscribeOptions options;
        options.keyword = "Unsubscribe";
        options.checkAllMail = c.checkAllMail;
        options.lastMails = c.lastMails;
        test::RecordingObserver observer;
        mailbox::MailboxCheck check(server.Account(), options, *data, observer);
        const auto result = check.Run();
        // Messages firstExamined to 25 are examined: 16 gives 25 - 16 + 1 = 10, and 0 gives none.
        const int examined = c.firstExamined ? 25 - c.firstExamined + 1 : 0;
        EXPECT_EQ(observer.range, examined);
        EXPECT_EQ(result.count, examined);
        std::set<std::string> expected;
        // The n >= 1 bound turns firstExamined 0 into an empty expectation.
        for (int n = c.firstExamined; n >= 1 && n <= 25; ++n)
            expected.insert("user" + std::to_string(n) + "@example.com");
        EXPECT_EQ(unsubscribed(), expected);
    }
    EXPECT_EQ(server.Messages().size(), 25u);
}

// Runs corvane-cli on a saved list file, with the account and options read from data/Corvane.ini.
// The password must not appear in the error output.
TEST_F(UnsubscribeCheck, CommandLine) {
    insert("carla.diaz@example.com");
    insert("gina.hart@example.com");
    const auto klb = root / "list.klb";
    ASSERT_NO_THROW(data->DbSaveAs(klb));
    test::DovecotServer server;
    server.AddMessage(test::ReadMailSample("unsubscribe-request-plain-other-case.eml"));
    server.AddMessage(test::ReadMailSample("ordinary-meeting-notes.eml"));
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    std::filesystem::create_directories(root / "data");
    const auto account = server.Account();
    // CheckAllMail and DeleteAfterCheck are on, so the one matching request is deleted from the
    // server once the run is saved.
    std::ofstream(root / "data" / "Corvane.ini")
        << "[UNSUBSCRIBE]\r\nAddr=" << account.server << "\r\nPort=" << account.port
        << "\r\nID=" << account.user << "\r\nPW=" << account.password
        << "\r\nSSL=0\r\nStopMail=stop@corvane-sender.example\r\n"
        << "UnsubscribeEmailSubjectIncluding=unsubscribe\r\nCheckAllMail=1\r\nDeleteAfterCheck=1\r\n";

    // Without --save nothing is durable: the request stays on the server.
    auto run = test::RunCli(root, "check-unsubscribes '" + klb.string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(server.Messages().size(), 2u);

    run = test::RunCli(root, "check-unsubscribes '" + klb.string() + "' --save");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Completed (1 addresses were moved to unsubscribed mail group)\n");
    EXPECT_EQ(run.err.find(account.password), std::string::npos);
    EXPECT_EQ(server.Messages().size(), 1u);

    // The saved file holds the move.
    data->DbDisconnect(true);
    data = makeData(100);
    data->DbOpenCopy(klb);
    ASSERT_TRUE(data->DbConnect());
    EXPECT_EQ(unsubscribed(), std::set<std::string>{"carla.diaz@example.com"});
}

} // namespace
