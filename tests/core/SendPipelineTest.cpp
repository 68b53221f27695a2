// The second thread of a transmission on its own: results recorded in order and never more than one mail
// behind, mails made ahead only for their own turn, and every failure of it raised where the run sees it.
#include "FakeSendClock.h"

#include "transmit/ResultNotRecorded.h"
#include "transmit/SendPipeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace corvane;
using namespace std::chrono_literals;
using corvane::test::FakeSendClock;
using transmit::MailResult;
using transmit::PreparedMail;

namespace {

using Recorded = std::vector<std::pair<std::size_t, MailResult>>;

class SendPipelineTest : public ::testing::Test {
protected:
    FakeSendClock clock;
    Recorded recorded;             // written by the pipeline's thread, read after a gate or settle()
    std::vector<std::size_t> made; // likewise
    std::optional<std::size_t> refusedRecord;    // its result cannot be recorded
    std::optional<std::size_t> unmakeableRecord; // making its mail raises

    transmit::SendPipeline pipeline{[this](std::size_t record, MailResult result) {
                                        if (record == refusedRecord)
                                            throw transmit::ResultNotRecorded(static_cast<int>(record),
                                                                              "refused");
                                        recorded.emplace_back(record, result);
                                    },
                                    [this](std::size_t record) {
                                        if (record == unmakeableRecord)
                                            throw std::runtime_error("cannot make it");
                                        made.push_back(record);
                                        PreparedMail mail;
                                        mail.bytes = "mail " + std::to_string(record);
                                        mail.written = true;
                                        return mail;
                                    },
                                    clock};
};

} // namespace

TEST_F(SendPipelineTest, ResultsAreRecordedInOrderEachBeforeTheNextMailCanBeTaken) {
    EXPECT_FALSE(pipeline.takeAhead(0));
    auto gate = pipeline.startSending(1);
    ASSERT_TRUE(gate);
    gate();
    pipeline.sent(0, MailResult::Sent, {});

    auto mail = pipeline.takeAhead(1);
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->written);
    EXPECT_EQ(mail->bytes, "mail 1");
    gate = pipeline.startSending(std::nullopt);
    ASSERT_TRUE(gate);
    gate(); // the mail before has its result now
    EXPECT_EQ(recorded, (Recorded{{0, MailResult::Sent}}));
    pipeline.sent(1, MailResult::Failed, std::move(*mail));

    pipeline.notSent(2, MailResult::Failed);
    EXPECT_EQ(recorded.size(), 2u); // the one before first
    pipeline.settle();
    EXPECT_EQ(recorded, (Recorded{{0, MailResult::Sent}, {1, MailResult::Failed}, {2, MailResult::Failed}}));
    EXPECT_EQ(made, std::vector<std::size_t>{1});
    EXPECT_FALSE(pipeline.startSending(std::nullopt)); // nothing open, nothing to make: no gate
}

TEST_F(SendPipelineTest, AMailMadeAheadServesOnlyItsOwnTurnAndIsWrittenAnewAfterAWait) {
    struct Case {
        const char* name;
        std::size_t turn;
        std::chrono::seconds between;
        bool served;
        bool written;
    };
    const Case cases[] = {
        {"its turn at once", 1, 0s, true, true},
        {"its turn after a question", 1, 30s, true, false},
        {"another record's turn (dropped unsent)", 2, 0s, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)pipeline.startSending(1);
        clock.current += c.between;
        auto mail = pipeline.takeAhead(c.turn);
        ASSERT_EQ(mail.has_value(), c.served);
        if (mail) {
            EXPECT_EQ(mail->written, c.written);
        }
        EXPECT_FALSE(pipeline.takeAhead(1)) << "a mail made ahead is handed out once";
    }
}

TEST_F(SendPipelineTest, AMailThatCannotBeMadeAheadIsRaisedAtItsTurnAndTheOpenResultStillRecorded) {
    unmakeableRecord = 1;
    (void)pipeline.startSending(1);
    pipeline.sent(0, MailResult::Sent, {});
    EXPECT_THROW((void)pipeline.takeAhead(1), std::runtime_error);
    pipeline.settleAfterFailure();
    EXPECT_EQ(recorded, (Recorded{{0, MailResult::Sent}}));
}

TEST_F(SendPipelineTest, AResultThatCannotBeRecordedStopsTheMailInTransitAndNothingMoreIsMade) {
    refusedRecord = 0;
    (void)pipeline.startSending(1);
    pipeline.sent(0, MailResult::Sent, {});
    ASSERT_TRUE(pipeline.takeAhead(1));
    auto gate = pipeline.startSending(2);
    EXPECT_THROW(gate(), transmit::ResultNotRecorded);
    // A mail that failed before its gate ran meets the same error at the next step.
    EXPECT_THROW(pipeline.settle(), transmit::ResultNotRecorded);
    EXPECT_EQ(made, std::vector<std::size_t>{1});
    EXPECT_TRUE(recorded.empty());
    pipeline.settleAfterFailure(); // raises nothing more
}
