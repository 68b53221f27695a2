// The start of a transmission that the window and corvane-cli share: the checks before the records are
// chosen, one run at a time, and the texts that end a run.
#include "SendRunFixture.h"
#include "SmtpTestServer.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "db/Record.h"
#include "transmit/PolicyQuestions.h"
#include "transmit/Transmission.h"
#include "transmit/TransmissionChoice.h"

#include <thread>

using namespace corvane;
using corvane::test::SmtpTestServer;
using transmit::Preflight;
using transmit::RunResult;

namespace {

// Run tests use the shared send fixture for request(port), data, clock, observer, addRecipients
// and sent.
class TransmissionTest : public corvane::test::SendRunFixture {};

// Sets only the recipient line and database mode, leaving every other request field at its
// default.
transmit::SendRequest RequestTo(const std::string& recipientLine, bool databaseMode) {
    transmit::SendRequest r;
    r.recipientLine = recipientLine;
    r.databaseMode = databaseMode;
    return r;
}

} // namespace

// An empty line stops the run, as does a merge tag over an empty database. A typed address while
// records exist goes on, but with a warning that the database addresses are unused. An empty
// Preflight means go with no text.
TEST(TransmissionPreflight, StopsOrWarnsAsTheCommandsSay) {
    struct Row {
        const char* name;
        transmit::SendRequest request;
        std::int64_t records;
        Preflight expected;
    };
    const Row rows[] = {
        {"empty recipient line", RequestTo("", false), 5, {false, app::text::NoMailAddress}},
        {"merge tag, empty database",
         RequestTo("[[Mail Address]]", true),
         0,
         {false, app::text::NoDataInDatabase}},
        {"merge tag with records", RequestTo("[[Mail Address]]", true), 3, {}},
        {"typed address, records unused",
         RequestTo("a@example.com", false),
         3,
         {true, app::text::DatabaseAddressesUnused}},
        {"typed address, empty database", RequestTo("a@example.com", false), 0, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(transmit::SendPreflight(row.request, row.records), row.expected) << row.name;
    // A test send needs a test address, and a reply-to holding U+2028 is refused here as in a real
    // send.
    EXPECT_EQ(transmit::TestPreflight("", ""), (Preflight{false, app::text::NoTestAddress}));
    EXPECT_EQ(transmit::TestPreflight("t@example.com", ""), Preflight{});
    EXPECT_EQ(transmit::TestPreflight("t@example.com", "r\u2028@example.com"),
              (Preflight{false, app::text::ReplyToNotSendable}));

    // UseTestAddress replaces the merge tag with the test address and turns database mode off. The
    // test mail is then addressed to the typed address rather than to records.
    transmit::SendRequest test = RequestTo("[[Mail Address]]", true);
    transmit::UseTestAddress(test, "t@example.com");
    EXPECT_EQ(test.recipientLine, "t@example.com");
    EXPECT_FALSE(test.databaseMode);
}

// inProgress is static, so the check applies across Transmission objects. The test server is told
// to stall, so the first run stays alive until cancelled. The second run loads its records, but
// start refuses it and it never counts as started.
TEST_F(TransmissionTest, ASecondRunIsRefusedWhileTheFirstLivesAndTheSummarySaysHowItEnded) {
    SmtpTestServer silent({"--stall", "mail"});
    ASSERT_GT(silent.port(), 0) << silent.errors();
    addRecipients({"a@example.com", "b@example.com"});

    auto first = std::make_unique<transmit::Transmission>(request(silent.port()), data.get(), clock);
    ASSERT_EQ(first->loadRecords(transmit::SelectionMode::All, "", "", {}), 2U);
    ASSERT_TRUE(first->start(observer, nullptr));
    EXPECT_TRUE(transmit::Transmission::inProgress());

    transmit::Transmission second(request(silent.port()), data.get(), clock);
    ASSERT_EQ(second.loadRecords(transmit::SelectionMode::All, "", "", {}), 2U);
    EXPECT_FALSE(second.start(observer, nullptr));
    EXPECT_FALSE(second.started());

    // Waiting after cancel lets the run end before its result and summary are read. The first
    // summary line names how the run ended.
    first->cancel();
    first->wait();
    EXPECT_EQ(first->result(), RunResult::Cancelled);
    const std::vector<std::string> lines = first->summaryLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], app::LoadResString(app::text::TransmissionCancelled));
    EXPECT_EQ(sent(2), 0) << "the run stopped at the silent server's first mail";
    // inProgress reports false once the finished run has been destroyed.
    first.reset();
    EXPECT_FALSE(transmit::Transmission::inProgress());
}

TEST_F(TransmissionTest, ACompleteRunEndsWithTheCompleteText) {
    SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    addRecipients({"a@example.com"});
    transmit::Transmission run(request(server.port()), data.get(), clock);
    // The last argument lists record numbers to leave out. Leaving out record 1, the only
    // recipient, gives 0. The next call without it returns 1, so each call makes a new selection
    // rather than adding to the last one.
    ASSERT_EQ(run.loadRecords(transmit::SelectionMode::All, "", "", {1}), 0U) << "record 1 is left out";
    ASSERT_EQ(run.loadRecords(transmit::SelectionMode::All, "", "", {}), 1U);
    EXPECT_TRUE(run.checkCharacters().lossless());
    ASSERT_TRUE(run.start(observer, nullptr));
    run.wait();
    EXPECT_EQ(run.result(), RunResult::Complete);
    EXPECT_EQ(run.summaryLines()[0], app::LoadResString(app::text::TransmissionComplete));
    EXPECT_EQ(sent(1), 1);
}

// The mail number and server code go into fixed English text. The reason is inserted as given, so
// the %1!d! in it stays literal.
TEST(PolicyQuestions, PutTheMailNumberCodeAndReasonIntoTheTexts) {
    EXPECT_EQ(
        transmit::RetryQuestionText(7, 550, "No such user %1!d!\n"),
        "Was unable to send mail number 7. \n[550]No such user %1!d!\n\n\nWould you like to try and send "
        "this mail again? \n(Clicking [No] will skip this mail. Clicking [Cancel] will stop any further "
        "mails from being sent.)");
    // The skip text has no server code and mentions only Cancel, since the mail is already
    // skipped.
    EXPECT_EQ(transmit::SkipQuestionText(3, "double-byte"),
              "Was unable to send mail number 3. \ndouble-byte\n\nThis mail was skipped.\n(Clicking [Cancel] "
              "will stop any further mails from being sent.)");
}

// The unsubscribe and bounced groups are left out of the groups offered for sending. The rest keep
// their order, even a group with zero members.
TEST(TransmissionChoiceRules, GroupsLeaveOutTheSpecialOnesAndTheContainsTextMovesTheChoice) {
    const std::vector<db::GroupInfo> groups{{1, "Customers", 3},
                                            {db::UnsubscribeGroupId, "Unsubscribe", 1},
                                            {7, "Press", 0},
                                            {db::BouncedGroupId, "Bounced", 2}};
    EXPECT_EQ(transmit::SendGroupNames(groups), (std::vector<std::string>{"Customers", "Press"}));

    using transmit::SelectionMode;
    struct Row {
        const char* name;
        std::string text;
        SelectionMode before, after;
    };
    // Typing text switches any choice to Contains. Emptying the text goes back to All only when
    // Contains was the choice.
    const Row rows[] = {
        {"typing checks contains", "exa", SelectionMode::Group, SelectionMode::Contains},
        {"emptying goes back to all", "", SelectionMode::Contains, SelectionMode::All},
        {"empty text leaves another choice", "", SelectionMode::Unsent, SelectionMode::Unsent},
    };
    for (const Row& row : rows)
        EXPECT_EQ(transmit::ModeAfterContainsEdited(row.text, row.before), row.after) << row.name;
}

// The count is grouped with commas and uses the singular for 1. The phrase follows the mode,
// quoting the group name or the contains text, and ends with host:port.
TEST(TransmissionChoiceRules, TheConfirmationNamesCountChoiceAndServer) {
    using transmit::SelectionMode;
    struct Row {
        std::int64_t count;
        SelectionMode mode;
        std::string group, text;
        const char* expected;
    };
    const Row rows[] = {
        {1234, SelectionMode::All, "", "",
         "Send 1,234 mails to all addresses in the database through mx.test:587?"},
        {1, SelectionMode::Selected, "", "", "Send 1 mail to the selected addresses through mx.test:587?"},
        {0, SelectionMode::Unsent, "", "",
         "Send 0 mails to the addresses not yet sent to through mx.test:587?"},
        {1000000, SelectionMode::Group, "Press", "",
         "Send 1,000,000 mails to group \"Press\" through mx.test:587?"},
        {12, SelectionMode::Contains, "", "@example",
         "Send 12 mails to the addresses containing \"@example\" through mx.test:587?"},
    };
    for (const Row& row : rows) {
        transmit::TransmissionChoice choice;
        choice.mode = row.mode;
        choice.groupName = row.group;
        choice.contains = row.text;
        EXPECT_EQ(transmit::SendConfirmationText(row.count, choice, "mx.test", 587), row.expected);
    }
    // The overload for typed recipients counts one mail for the whole line, however many addresses
    // it names.
    EXPECT_EQ(transmit::SendConfirmationText("a@example.com, b@example.com", "mx.test", 25),
              "Send 1 mail to a@example.com, b@example.com through mx.test:25?");
    EXPECT_EQ(transmit::GroupedNumber(999), "999");
    EXPECT_EQ(transmit::GroupedNumber(1000), "1,000");
}

// ReplyToProblem is empty when the address can go in a header, and otherwise gives the reason.
// Non-ASCII passes in a display name, in half-width katakana and in the domain, but not in an
// accented local part. A full-width comma counts as double-byte.
TEST(TransmissionPreflight, AReplyToAddressAHeaderCannotCarryStopsTheRun) {
    const std::pair<const char*, const char*> rows[] = {
        {"r@example.com", ""},
        {"Bob\u2028Smith <r@example.com>", ""}, // the display name is encoded
        {"ｱｲｳ@example.com", ""},                // half-width katakana, as the recipients' rule allows
        {"r@example.com\r\nBcc: x@example.com", "it holds a line break"},
        {"r\u2028@example.com", "it holds a line break"},
        {"Bob <r@example.com\u2029>", "it holds a line break"},
        {"r\t@example.com", "it holds a control character"},
        {"ré@example.com", "it holds double-byte characters"},
        {"r@bücher.example", ""}, // the domain goes out as IDNA
        {"r@bü.de，evil.com", "it holds double-byte characters"},
    };
    for (const auto& [replyTo, problem] : rows) {
        EXPECT_EQ(transmit::ReplyToProblem(replyTo), problem) << replyTo;
        transmit::SendRequest request = RequestTo("a@example.com", false);
        request.replyTo = replyTo;
        // With 0 records no unused-database warning arises, so go depends only on whether
        // ReplyToProblem found a reason.
        EXPECT_EQ(transmit::SendPreflight(request, 0).go, std::string(problem).empty()) << replyTo;
    }
}
