// Whole transmissions against a real SMTP server on 127.0.0.1: batches and pauses, retry and error
// policies, cancel, and every result recorded in the database.
#include "SendRunFixture.h"
#include "SmtpTestServer.h"
#include "app/StringTable.h"
#include "app/TextId.h"

#include "db/fb/Database.h"
#include "db/fb/Statement.h"
#include "db/fb/Transaction.h"
#include "transmit/CMailSendThread.h"
#include "transmit/LoadSendRecords.h"
#include "transmit/SmtpError.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

using namespace corvane;
using namespace std::chrono_literals;
using corvane::test::SmtpTestServer;
using transmit::RunResult;

namespace {

/// Lines of a body far larger than what the sockets of a local connection buffer.
constexpr int kLargeBodyLines = 100000;

class SendRunTest : public corvane::test::SendRunFixture {};

} // namespace

TEST_F(SendRunTest, BatchesPauseAndReconnectAndEveryResultIsRecorded) {
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    addRecipients({"a@example.com", "b@example.com", "c@example.com", "d@example.com", "e@example.com"});
    auto r = request(server.port());
    r.oneTimeSend = 2;
    r.sendWait = 10;
    EXPECT_EQ(send(r), RunResult::Complete);

    auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 5u);
    EXPECT_EQ(mails[2].rcpt, std::vector<std::string>{"c@example.com"});
    EXPECT_NE(mails[2].data.find("Subject: Hello Name 3"), std::string::npos) << mails[2].data;
    EXPECT_NE(mails[2].data.find("Dear Name 3,"), std::string::npos);
    // Pauses before mails 3 and 5, each with a QUIT and a new connection.
    EXPECT_EQ(server.events("connect").size(), 3u);
    EXPECT_EQ(server.events("quit").size(), 3u);
    EXPECT_GE(clock.slept, 20s);
    EXPECT_LT(clock.slept, 25s);
    for (int id = 1; id <= 5; ++id)
        EXPECT_EQ(sent(id), 1) << id;
    EXPECT_NE(logText().find("Mail transmission ended."), std::string::npos);
}

TEST_F(SendRunTest, NoPausesWithoutSendWait) {
    SmtpTestServer server({});
    addRecipients({"a@example.com", "b@example.com", "c@example.com"});
    auto r = request(server.port());
    r.oneTimeSend = 1;
    EXPECT_EQ(send(r), RunResult::Complete);
    EXPECT_EQ(server.events("connect").size(), 1u);
    EXPECT_EQ(server.events("mail").size(), 3u);
}

TEST_F(SendRunTest, ARefusedRecipientIsRetriedOnceThenFailsAndUnsentSendsExactlyIt) {
    SmtpTestServer server({"--refuse-rcpt", "bad@example.com"});
    addRecipients({"a@example.com", "bad@example.com", "c@example.com"});
    auto r = request(server.port());
    r.connectWait = 2;
    EXPECT_EQ(send(r), RunResult::SomeFailed);
    EXPECT_EQ(sent(1), 1);
    EXPECT_EQ(sent(2), 2);
    EXPECT_EQ(sent(3), 1) << logText();
    EXPECT_EQ(server.events("mail").size(), 2u); // the refused one never arrived, the next one did
    EXPECT_NE(logText().find("Reconnected to SMTP server."), std::string::npos);
    EXPECT_NE(logText().find("Retransmission was unsuccessful."), std::string::npos);
    EXPECT_GE(clock.slept, 2min); // the wait after a failure, not after the last mail

    // A second run of the unsent records picks exactly the failed one.
    transmit::LoadSendRecords(*data, transmit::SelectionMode::Unsent, "", "", records);
    ASSERT_EQ(records.Count(), 1u);
    EXPECT_EQ(records.Id(0), 2);
}

TEST_F(SendRunTest, AMailThatBrokeTheConnectionTwiceLeavesTheNextOneAWorkingSession) {
    SmtpTestServer server({"--drop-rcpt", "bad@example.com"});
    addRecipients({"a@example.com", "bad@example.com", "c@example.com"});
    // Mails far larger than the sockets' buffers: the drop breaks the upload, so the server surely does not
    // hold the mail and sending it again is safe.
    transmit::SendRequest large = request(server.port());
    for (int line = 0; line < kLargeBodyLines; ++line)
        large.plainBody += "A line that makes the mail too large to be handed over before the drop.\r\n";
    EXPECT_EQ(send(large), RunResult::SomeFailed);
    EXPECT_EQ(sent(1), 1);
    EXPECT_EQ(sent(2), 2);
    EXPECT_EQ(sent(3), 1);
    ASSERT_EQ(server.events("mail").size(), 2u);
    // Two failed attempts, both of the broken mail: the one after it goes out on its first attempt.
    const std::string disconnected = "( " + std::to_string(transmit::kFailureDisconnected) + " )";
    EXPECT_EQ(logCount("A problem occurred during transmission."), 2) << logText();
    EXPECT_EQ(logCount(disconnected), 2) << logText();
}

TEST_F(SendRunTest, AResultTheDatabaseRefusesStopsTheRunAndKeepsTheResultsBefore) {
    SmtpTestServer server({});
    addRecipients({"a@example.com", "b@example.com", "c@example.com", "d@example.com", "e@example.com"});
    transmit::LoadSendRecords(*data, transmit::SelectionMode::All, "", "", records);
    // Another attachment holds record 3 in a transaction it has not ended: the engine refuses its result.
    auto other = db::fb::Database::attach(data->WorkingPath(), {});
    auto holding = db::fb::Transaction::start(other);
    db::fb::Statement(other, holding, "update MAILS set SENDED = 0 where ID = 3").execute();
    transmit::CMailSendThread thread(request(server.port()), records, data.get(), observer, clock);
    EXPECT_EQ(thread.run(), RunResult::DatabaseFailed);
    holding.rollback();

    // The mail whose result was refused went out; the one after it was stopped before the server took it.
    const auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[2].rcpt, std::vector<std::string>{"c@example.com"});
    const int expected[] = {1, 1, 0, 0, 0};
    for (int id = 1; id <= 5; ++id)
        EXPECT_EQ(sent(id), expected[id - 1]) << id;
    ASSERT_EQ(observer.runErrors.size(), 1u);
    EXPECT_NE(observer.runErrors[0].find("record 3"), std::string::npos) << observer.runErrors[0];
    EXPECT_NE(logText().find(observer.runErrors[0]), std::string::npos) << logText();
}

TEST_F(SendRunTest, EachMailCarriesItsFilesAsTheyAreWhenItsTurnComes) {
    // The next mail is made while one is sent: a question or a pause in between must not leave it with
    // the files as they were before.
    SmtpTestServer server({"--refuse-rcpt", "bad@example.com"});
    addRecipients({"bad@example.com", "b@example.com", "c@example.com"});
    const auto notes = root / "notes.txt";
    auto writeNotes = [&](const char* text) { std::ofstream(notes, std::ios::binary) << text; };
    writeNotes("version 1");
    observer.onRetryQuestion = [&] { // the user takes a while to answer
        writeNotes("version 2");
        clock.current += 30s;
    };
    clock.onSleep = [&] { writeNotes("version 3"); };
    auto r = request(server.port());
    r.attachments = {notes.string()};
    r.errorPolicy = transmit::ErrorPolicy::Ask;
    r.oneTimeSend = 2;
    r.sendWait = 10;
    EXPECT_EQ(send(r), RunResult::SomeFailed);

    const auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].rcpt, std::vector<std::string>{"b@example.com"});
    EXPECT_NE(mails[0].data.find("dmVyc2lvbiAy"), std::string::npos) << mails[0].data; // "version 2"
    EXPECT_NE(mails[1].data.find("dmVyc2lvbiAz"), std::string::npos) << mails[1].data; // "version 3"
}

TEST_F(SendRunTest, ErrorPolicies) {
    struct Case {
        const char* name;
        transmit::ErrorPolicy policy;
        transmit::SendObserver::RetryAnswer answer;
        RunResult result;
        int lastRecordSent;
        int questions;
    };
    const Case cases[] = {
        {"terminate", transmit::ErrorPolicy::Terminate, {}, RunResult::Cancelled, 0, 0},
        {"ask, skip", transmit::ErrorPolicy::Ask, transmit::SendObserver::RetryAnswer::No,
         RunResult::SomeFailed, 1, 1},
        {"ask, cancel", transmit::ErrorPolicy::Ask, transmit::SendObserver::RetryAnswer::Cancel,
         RunResult::Cancelled, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server({"--refuse-rcpt", "bad@example.com"});
        data->ClearDatabase();
        addRecipients({"bad@example.com", "ok@example.com"});
        auto r = request(server.port());
        r.errorPolicy = c.policy;
        observer.retry = c.answer;
        observer.retryQuestions = 0;
        EXPECT_EQ(send(r), c.result);
        int first = data->View().count(); // ids restart after ClearDatabase: 1 and 2
        (void)first;
        EXPECT_EQ(sent(1), 2);
        EXPECT_EQ(sent(2), c.lastRecordSent);
        EXPECT_EQ(observer.retryQuestions, c.questions);
    }
}

TEST_F(SendRunTest, DoubleByteAddressIsNotTransmitted) {
    SmtpTestServer server({});
    addRecipients({"ｙａｍａｄａ＠example.com", "b@example.com"});
    EXPECT_EQ(send(request(server.port())), RunResult::SomeFailed);
    EXPECT_EQ(sent(1), 2);
    EXPECT_EQ(sent(2), 1);
    EXPECT_EQ(server.events("mail").size(), 1u);
    EXPECT_NE(logText().find("Mail cannot be sent as the mail address contains double-byte characters."),
              std::string::npos);
}

TEST_F(SendRunTest, CancelDuringAStalledCommandEndsPromptlyAndLeavesTheMailInHandUnsent) {
    SmtpTestServer server({"--stall", "mail"});
    addRecipients({"a@example.com", "b@example.com"});
    auto r = request(server.port());
    r.smtpTimeout = 60s;
    transmit::LoadSendRecords(*data, transmit::SelectionMode::All, "", "", records);
    transmit::CMailSendThread thread(r, records, data.get(), observer, clock);
    thread.start();
    std::this_thread::sleep_for(500ms);
    auto start = std::chrono::steady_clock::now();
    thread.cancel();
    thread.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(thread.result(), RunResult::Cancelled);
    // The server never had the mail: it is not failed, it was not sent.
    EXPECT_EQ(sent(1), 0);
    EXPECT_EQ(sent(2), 0);
    EXPECT_NE(logText().find(app::LoadResString(app::text::StoppedBeforeHandedOver)), std::string::npos)
        << logText();
    EXPECT_EQ(logText().find("( -999 )"), std::string::npos) << logText();
    EXPECT_EQ(thread.summary().failed, 0);
}

TEST_F(SendRunTest, SingleAddressModeSendsOnceAndRecordsNothing) {
    SmtpTestServer server({});
    addRecipients({"a@example.com"});
    auto r = request(server.port());
    r.databaseMode = false;
    r.recipientLine = "typed@example.com";
    r.subject = "Plain";
    EXPECT_EQ(send(r), RunResult::Complete);
    auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcpt, std::vector<std::string>{"typed@example.com"});
    EXPECT_EQ(sent(1), 0);
}

TEST_F(SendRunTest, NoServerMeansNoMailAndAFailedRun) {
    addRecipients({"a@example.com"});
    auto r = request(1); // nothing listens on port 1
    r.server.smtpPort = 1;
    EXPECT_EQ(send(r), RunResult::NoConnection);
    EXPECT_EQ(sent(1), 0);
    EXPECT_NE(logText().find("Unable to connect to SMTP server."), std::string::npos);
}

TEST_F(SendRunTest, EachMailIsLoggedWithItsSubjectAndRecipientsWhenItsTurnComes) {
    SmtpTestServer server({});
    addRecipients({"a@example.com", "b@example.com", "c@example.com"});
    EXPECT_EQ(send(request(server.port())), RunResult::Complete);
    // The next mail is made ahead while one travels: its recipients still follow its own number.
    std::vector<std::string> texts; // the lines without their time stamps
    std::istringstream log(logText());
    for (std::string line; std::getline(log, line);)
        texts.push_back(line.substr(line.find(" / ") + 3));
    std::vector<std::string> recipients;
    for (size_t i = 1; i < texts.size(); ++i) {
        if (!texts[i].starts_with("Recipient "))
            continue;
        recipients.push_back(texts[i]);
        const std::string number = std::to_string(recipients.size());
        EXPECT_EQ(texts[i - 1], number + " Subject: Hello Name " + number);
    }
    EXPECT_EQ(recipients,
              (std::vector<std::string>{"Recipient (To:)a@example.com", "Recipient (To:)b@example.com",
                                        "Recipient (To:)c@example.com"}));
    // A run that ended normally closed its connection; nothing broke.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Disconnected from SMTP server.");
    EXPECT_EQ(logText().find("has been broken"), std::string::npos);
}
