// The in-memory address lookup of the mailbox checks answers as the engine's `ADDRESS = ?` did, and moving
// records into a group twice changes nothing the second time.
#include "db/AddressLookup.h"
#include "DbFixture.h"
#include "MailboxTestSupport.h"
#include "mailbox/BouncePhrases.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace corvane;

class AddressLookupTest : public test::DbFixture {
protected:
    // Reads the group ids of a record straight from GROUP_MAIL, so the test checks the stored rows
    // themselves.
    std::set<int> groupsOf(int id) {
        std::set<int> groups;
        db::DbAccess access = data->access();
        access.forEachRow("select IDGROUP from GROUP_MAIL where IDMAIL = ?", {id},
                          [&](const db::DbRow& row) { groups.insert(static_cast<int>(row.getInt(1))); });
        return groups;
    }
};

TEST_F(AddressLookupTest, AnswersAsTheEngineComparesAddresses) {
    // What the database holds (text columns of 100 characters).
    for (const char* stored :
         {"anna@example.org", "Bruno.Costa@Example.NET", "carla@example.com  ", " dora@example.com",
          "émile@exemple.fr", "fred@example.com", "fred@example.com", "", "x\tx@example.com"})
        insert(stored);
    // The lookup is loaded after all inserts, including the duplicate fred address, the empty
    // value and the value with a tab.
    const db::AddressLookup lookup = data->LoadAddressLookup();
    struct Case {
        const char* name;
        std::string address;
    };
    const Case cases[] = {
        {"the same", "anna@example.org"},
        {"other letter case", "ANNA@example.org"},
        {"mixed case stored, lower asked", "bruno.costa@example.net"},
        {"mixed case stored, same asked", "Bruno.Costa@Example.NET"},
        {"blanks at the end of the stored value", "carla@example.com"},
        {"blanks at the end of the asked value", "anna@example.org   "},
        {"a tab at the end is no blank", "anna@example.org\t"},
        {"blank at the start stored", "dora@example.com"},
        {"blank at the start asked", " dora@example.com"},
        {"accented letters", "émile@exemple.fr"},
        {"accented capital", "Émile@exemple.fr"},
        {"two records", "fred@example.com"},
        {"only blanks", "   "},
        {"a tab inside", "x\tx@example.com"},
        {"part of an address", "example.org"},
        {"angle brackets kept", "<anna@example.org>"},
        {"unknown", "nobody@example.com"},
    };
    // Each case only demands that the lookup agree with the database's own AddressExists query,
    // whatever that answer is. This way the cases probe letter case, blanks, accents and partial
    // matches without fixing the expected results.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookup.contains(c.address), data->AddressExists(c.address)) << c.address;
    }
    // find returns every record with the address, so the duplicate gives two.
    EXPECT_EQ(lookup.find("fred@example.com").size(), 2u);
}

TEST_F(AddressLookupTest, MovingTwiceChangesNothingMore) {
    data->EnsureBouncedGroup();
    const int other = data->AddGroup("Customers");
    const int alone = insert("alone@example.com");
    const int member = insert("member@example.com");
    data->AddToGroup(other, member);
    const int both = insert("both@example.com");
    data->AddToGroup(other, both);
    data->AddToGroup(db::BouncedGroupId, both);
    const int gone = insert("gone@example.com");
    data->DeleteRecord(0, gone, true);

    // The second round repeats the same move: records that are already only in Bounced must stay
    // that way, and member and both must have lost their other group in the first round.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(data->MoveRecordsToBounced({alone, member, both}, true));
        EXPECT_EQ(groupsOf(alone), std::set<int>{db::BouncedGroupId});
        EXPECT_EQ(groupsOf(member), std::set<int>{db::BouncedGroupId});
        EXPECT_EQ(groupsOf(both), std::set<int>{db::BouncedGroupId});
        // A record deleted meanwhile is passed over.
        EXPECT_FALSE(data->MoveRecordsToBounced({gone}, true));
        EXPECT_TRUE(groupsOf(gone).empty());
    }
    // Four records were inserted and one deleted, so three remain after both rounds of moving.
    EXPECT_EQ(data->CountRecords(), 3);
    // Deleting instead of moving: the second time finds nothing to delete.
    EXPECT_TRUE(data->MoveRecordsToBounced({alone}, false));
    // With false the records are deleted: the first call removes alone, and the second finds
    // nothing and returns false, leaving two.
    EXPECT_FALSE(data->MoveRecordsToBounced({alone}, false));
    EXPECT_EQ(data->CountRecords(), 2);
}

TEST_F(AddressLookupTest, CandidatesTheEngineCannotCompareEndNoCheck) {
    // The engine refuses `ADDRESS = ?` for a text longer than the column or not valid UTF-8; asked
    // through it, one such returned mail ended the whole check with nothing moved.
    insert("known@example.com");
    auto bounce = [](const std::string& failed) {
        return "From: MAILER-DAEMON@example.net\r\nSubject: Mail delivery failed\r\nX-Failed-Recipients: " +
               failed + "\r\n\r\nbody\r\n";
    };
    test::ScriptedMailbox box;
    // The first candidate has 150 characters before the domain, longer than the column; the second
    // is the text the engine rejects as not valid UTF-8; only the third is a stored address.
    box.messages = {bounce(std::string(150, 'x') + "@example.com"), bounce("caf\xE9@example.com"),
                    bounce("known@example.com")};
    test::RecordingObserver observer;
    mailbox::MailboxCheck check(test::ScriptedAccount(), {true, true, mailbox::DefaultBouncePhrases()}, *data,
                                observer);
    check.setSessionFactory(box.Factory());
    check.setMakeDurable(test::CommitDatabase(*data));
    const auto result = check.Run();
    // One moved address means the check went on past both unusable candidates; on failure, the
    // error text is printed.
    EXPECT_EQ(result.text, "Completed (1 addresses were moved to Bounced Emails group)") << result.errorText;
    // Only the third message, the bounce for the known address, is deleted from the box.
    EXPECT_EQ(box.deleted, std::set<int>{3});
}

} // namespace
