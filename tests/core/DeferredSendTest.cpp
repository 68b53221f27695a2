// Mails the server deferred with a temporary refusal, through a real SMTP server on 127.0.0.1: tried again
// at the end of the run on the back-off schedule (an injected clock, so no real waiting), failed only at
// the last try, never sent twice; a stop or a give-up during the wait fails them at once.
#include "SendRunFixture.h"
#include "SmtpTestServer.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "transmit/DeferredQueue.h"
#include "transmit/RunSummary.h"
#include "transmit/SmtpError.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

using namespace corvane;
using namespace std::chrono_literals;
using corvane::test::SmtpTestServer;
using transmit::DeferralSchedule;
using transmit::RunResult;
using transmit::RunSummary;
using Clock = std::chrono::system_clock;

namespace {

class DeferredSendTest : public corvane::test::SendRunFixture {
protected:
    /// A request that defers for 5 minutes, then 10, and waits 2 minutes after a failed mail.
    transmit::SendRequest deferringRequest(int port) {
        transmit::SendRequest r = request(port);
        r.deferral = DeferralSchedule(5min, 2);
        r.connectWait = 2;
        return r;
    }
    /// How many mails each recipient received.
    static std::map<std::string, int> copies(const SmtpTestServer& server) {
        std::map<std::string, int> count;
        for (const auto& mail : server.events("mail"))
            for (const auto& rcpt : mail.rcpt)
                ++count[rcpt];
        return count;
    }
};

} // namespace

TEST_F(DeferredSendTest, TemporaryRefusalsAreTriedAgainAtTheEndAndPermanentOnesFailAtOnce) {
    const std::string b = "b@example.com";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int deferredMail;                   ///< the mail number the server defers
        std::vector<Clock::duration> tries; ///< when it was tried, from the start of the run
        Clock::duration slept;              ///< all the run waited
        std::array<int, 3> results;         ///< each record's send result afterwards
        RunResult result;
        RunSummary summary;
        int deferrals; ///< temporary refusals the server gave
    };
    // clang-format off
    const Case cases[] = {
        {"greylisted recipient", {"--greylist", b}, 2, {0s, 5min}, 5min,
         {1, 1, 1}, RunResult::Complete, {3, 1, 0, 0}, 1},
        {"greylisted at the end of the mail", {"--greylist-eom", b}, 2, {0s, 5min}, 5min,
         {1, 1, 1}, RunResult::Complete, {3, 1, 0, 0}, 1},
        {"busy server closes at MAIL", {"--busy-once"}, 1, {0s, 5min}, 5min,
         {1, 1, 1}, RunResult::Complete, {3, 1, 0, 0}, 1},
        // No wait after the last try's failure: nothing follows it.
        {"deferred on every try", {"--defer-always", b}, 2, {0s, 5min, 15min}, 15min,
         {1, 2, 1}, RunResult::SomeFailed, {2, 0, 1, 0}, 3},
        // Failed at once after the one automatic retry, and the wait after a failure before the next mail.
        {"permanent refusal", {"--refuse-rcpt", b}, 2, {0s}, 2min,
         {1, 2, 1}, RunResult::SomeFailed, {2, 0, 1, 0}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(c.options);
        ASSERT_GT(server.port(), 0) << server.errors();
        data->ClearDatabase();
        addRecipients({"a@example.com", b, "c@example.com"});
        const Clock::time_point start = clock.current;
        std::vector<Clock::duration> tries;
        observer.onCounter = [&](int mailNumber) {
            if (mailNumber == c.deferredMail)
                tries.push_back(clock.current - start);
        };
        observer.statuses.clear();
        clock.slept = 0ms;
        std::filesystem::remove(root / "log.txt");

        transmit::LoadSendRecords(*data, transmit::SelectionMode::All, "", "", records);
        transmit::CMailSendThread thread(deferringRequest(server.port()), records, data.get(), observer,
                                         clock);
        EXPECT_EQ(thread.run(), c.result) << logText();
        EXPECT_EQ(thread.summary(), c.summary);
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(clock.slept, c.slept);
        for (int id = 1; id <= 3; ++id)
            EXPECT_EQ(sent(id), c.results[id - 1]) << id;
        EXPECT_EQ(server.events("deferred").size(), static_cast<size_t>(c.deferrals));
        // Nobody gets two copies; whoever the server took got one.
        for (const auto& [rcpt, count] : copies(server))
            EXPECT_EQ(count, 1) << rcpt;
        EXPECT_EQ(copies(server).size(), static_cast<size_t>(c.summary.sent));
        // A deferral asks nothing; the wait shows who is waiting and how long.
        EXPECT_EQ(observer.retryQuestions, 0);
        const bool waited = c.tries.size() > 1;
        EXPECT_EQ(std::ranges::count(observer.statuses, "Waiting for 1 deferred recipients, 5:00 left") > 0,
                  waited);
        EXPECT_EQ(logCount(app::LoadResString(app::text::MailDeferred)), static_cast<int>(c.tries.size()) - 1)
            << logText();
    }
}

TEST_F(DeferredSendTest, WithoutDeferralATemporaryRefusalFailsAsBefore) {
    SmtpTestServer server({"--greylist", "b@example.com"});
    addRecipients({"a@example.com", "b@example.com"});
    EXPECT_EQ(send(request(server.port())), RunResult::Complete); // the automatic retry takes it
    EXPECT_EQ(sent(2), 1);
    EXPECT_EQ(clock.slept, 0ms);
    EXPECT_EQ(logCount(app::LoadResString(app::text::MailDeferred)), 0);
}

TEST_F(DeferredSendTest, AtTheLastTryTheErrorPolicyDecides) {
    SmtpTestServer server({"--defer-always", "a@example.com"});
    addRecipients({"a@example.com", "b@example.com"});
    auto r = deferringRequest(server.port());
    r.errorPolicy = transmit::ErrorPolicy::Ask;
    observer.retry = transmit::SendObserver::RetryAnswer::Cancel;
    EXPECT_EQ(send(r), RunResult::Cancelled);
    EXPECT_EQ(observer.retryQuestions, 1); // asked once, at the last try, without an automatic retry first
    EXPECT_EQ(server.events("deferred").size(), 3u);
    EXPECT_EQ(sent(1), 2);
    EXPECT_EQ(sent(2), 1);
}

TEST_F(DeferredSendTest, CancelOrGiveUpDuringTheWaitFailsTheDeferredAtOnce) {
    struct Case {
        const char* name;
        void (transmit::CMailSendThread::*end)();
        RunResult result;
    };
    const Case cases[] = {
        {"cancel", &transmit::CMailSendThread::cancel, RunResult::Cancelled},
        {"give up", &transmit::CMailSendThread::giveUpDeferred, RunResult::SomeFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server({"--defer-always", "b@example.com", "--defer-always", "d@example.com"});
        data->ClearDatabase();
        addRecipients({"a@example.com", "b@example.com", "c@example.com", "d@example.com"});
        std::filesystem::remove(root / "log.txt");
        auto r = request(server.port());
        r.deferral = DeferralSchedule(1h, 2);
        transmit::LoadSendRecords(*data, transmit::SelectionMode::All, "", "", records);
        // The real clock: the wait would last an hour.
        transmit::CMailSendThread thread(r, records, data.get(), observer);
        thread.start();
        for (int i = 0; i < 500 && observer.deferredWaiting != 2; ++i)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(observer.deferredWaiting, 2) << logText();
        const auto asked = std::chrono::steady_clock::now();
        (thread.*c.end)();
        thread.wait();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
        EXPECT_EQ(thread.result(), c.result);
        EXPECT_EQ(thread.summary(), (RunSummary{2, 0, 2, 0}));
        EXPECT_EQ(observer.deferredWaiting, 0);
        const int expected[] = {1, 2, 1, 2};
        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ(sent(id), expected[id - 1]) << id;
        const std::string givenUp = app::LoadResString(app::text::DeferredMailGivenUp);
        EXPECT_EQ(logCount("2 " + givenUp), 1) << logText();
        EXPECT_EQ(logCount("4 " + givenUp), 1) << logText();
        EXPECT_EQ(server.events("deferred").size(), 2u);
    }
}

TEST(TemporaryRefusalTest, OnlyA4xxReplyToTheMailsOwnCommandsDefersIt) {
    using transmit::SmtpErrc;
    struct Case {
        const char* name;
        SmtpErrc step;
        int reply;
        bool temporary;
    };
    const Case cases[] = {
        {"busy at MAIL", SmtpErrc::MailFrom, 421, true},
        {"greylisted at RCPT", SmtpErrc::RcptTo, 451, true},
        {"full at RCPT", SmtpErrc::RcptTo, 452, true},
        {"unavailable at DATA", SmtpErrc::Data, 450, true},
        {"after the final dot", SmtpErrc::EndOfMessage, 451, true},
        {"unknown recipient", SmtpErrc::RcptTo, 550, false},
        {"refused after the final dot", SmtpErrc::EndOfMessage, 554, false},
        {"busy at the greeting", SmtpErrc::Greeting, 421, false},
        {"log-in failing for now", SmtpErrc::AuthLogin, 454, false},
        {"connection lost after a 4xx", SmtpErrc::ConnectionLost, 451, false},
    };
    for (const Case& c : cases) {
        const transmit::SmtpError error(c.step, "refused", c.reply, "", c.reply);
        EXPECT_EQ(error.isTemporaryRefusal(), c.temporary) << c.name;
    }
}

TEST(DeferralScheduleTest, WaitsDoubleAndTheLastTryIsKnown) {
    struct Case {
        const char* name;
        DeferralSchedule schedule;
        bool enabled;
        int tries;
        std::vector<std::chrono::seconds> waits; ///< before tries 1, 2, ...
    };
    const Case cases[] = {
        {"default setting", DeferralSchedule(300s, 2), true, 2, {300s, 600s}},
        {"four tries", DeferralSchedule(60s, 4), true, 4, {60s, 120s, 240s, 480s}},
        {"no tries: off", DeferralSchedule(300s, 0), false, 0, {}},
        {"negative tries: off", DeferralSchedule(300s, -3), false, 0, {}},
        {"negative wait: none", DeferralSchedule(-5s, 1), true, 1, {0s}},
        {"held at a day", DeferralSchedule(10h, 3), true, 3, {10h, 20h, 24h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.schedule.enabled(), c.enabled);
        EXPECT_EQ(c.schedule.tries(), c.tries);
        std::vector<std::chrono::seconds> waits;
        for (int attempt = 1; attempt <= c.schedule.tries(); ++attempt) {
            waits.push_back(c.schedule.waitBefore(attempt));
            EXPECT_EQ(c.schedule.isLastTry(attempt), attempt == c.tries) << attempt;
        }
        EXPECT_EQ(waits, c.waits);
    }
    EXPECT_EQ(DeferralSchedule(1s, 1000).tries(), 16); // more would outlast any run
}

TEST(DeferredQueueTest, MailsComeDueInRunOrderAndWaitForTheirBackOff) {
    transmit::DeferredQueue queue(DeferralSchedule(60s, 2));
    const Clock::time_point t0{};
    queue.defer({7, 8, "Recipient (To:)h@x"}, t0);
    queue.defer({2, 3, "Recipient (To:)c@x"}, t0 + 30s);
    EXPECT_EQ(queue.nextDue(), t0 + 60s);
    EXPECT_FALSE(queue.takeDue(t0 + 59s));

    // Both due: the one earlier in the run goes first.
    auto first = queue.takeDue(t0 + 120s);
    auto second = queue.takeDue(t0 + 120s);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->mailNumber, 3);
    EXPECT_EQ(second->mailNumber, 8);
    EXPECT_TRUE(queue.empty());

    // Deferred again at its first try: due after the doubled wait, and its next try is the last.
    EXPECT_TRUE(queue.mayDeferAgain(*first));
    queue.defer(*first, t0 + 120s);
    EXPECT_EQ(queue.nextDue(), t0 + 240s);
    auto again = queue.takeDue(t0 + 240s);
    ASSERT_TRUE(again);
    EXPECT_FALSE(queue.mayDeferAgain(*again));
}
