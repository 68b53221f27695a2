// Records, groups, captions and the address moves of the mailbox checks.
#include "DbFixture.h"

#include "db/Duplicates.h"

#include <functional>

using namespace corvane;
using corvane::test::DbFixture;

// Ids are the largest present plus one, not a running counter. After c (id 3) is deleted
// permanently the largest is 2, so d gets 3 again. A new record starts unsent and selected, and it
// marks the database modified.
TEST_F(DbFixture, InsertTakesTheLargestIdPlusOneAndSelectsTheRecord) {
    EXPECT_EQ(insert("a@example.com"), 1);
    EXPECT_EQ(insert("b@example.com"), 2);
    EXPECT_EQ(insert("c@example.com"), 3);
    data->DeleteRecord(0, 3, true);
    EXPECT_EQ(insert("d@example.com"), 3);
    auto r = data->LoadRecord(3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sent, 0);
    EXPECT_EQ(r->selected, 1);
    EXPECT_TRUE(data->DbModified());
}

// The texts cover non-Latin scripts, half-width kana, quotes, separators and an empty string, plus
// the last field at index 19. Commit, disconnect and reconnect then show they come back from the
// file unchanged.
TEST_F(DbFixture, TextsRoundTripUnchanged) {
    const std::vector<std::string> texts = {
        "山田 花子", "François Lefèvre", "O'Brien", "semi;colon,comma\ttab", "ｶﾀｶﾅ", "",
    };
    db::RecordFields f;
    for (size_t i = 0; i < texts.size(); ++i)
        f[i] = texts[i];
    f[19] = "last field";
    int id = data->InsertRecord(f);
    ASSERT_NO_THROW(data->DbCommit(false));
    data->DbDisconnect(false);
    ASSERT_TRUE(data->DbConnect());
    EXPECT_EQ(data->LoadRecord(id)->fields, f);

    // Field numbers here are 1-based: field 2 is fields[1]. Swapping fields 1 and 3, passing their
    // current values f[0] and f[2], exchanges fields[0] and fields[2], so f[2] becomes the
    // address.
    data->SetRecordField(id, 2, "Zoë 'quoted'");
    data->SwapRecordFields(id, 1, f[0], 3, f[2]);
    auto r = data->LoadRecord(id);
    EXPECT_EQ(r->fields[1], "Zoë 'quoted'");
    EXPECT_EQ(r->fields[0], f[2]);
    EXPECT_EQ(r->fields[2], f[0]);
    EXPECT_TRUE(data->AddressExists(f[2]));
    EXPECT_FALSE(data->AddressExists("nobody"));
}

// DeleteRecord with group 0 and permanent false changes nothing; with a group, it only removes the
// membership. RemoveFromGroupOrDelete with -1 deletes the record and its memberships, so the
// group's member count drops to 0. DeleteRecordsByValue returns how many rows it removed, and it
// throws invalid_argument for the column text given here.
TEST_F(DbFixture, DeleteRecordRules) {
    int g = data->AddGroup("G");
    int a = insert("a@example.com");
    int b = insert("b@example.com");
    data->AddToGroup(g, a);
    data->AddToGroup(g, b);

    data->DeleteRecord(0, a, false); // no group, not permanent: nothing
    EXPECT_EQ(data->CountRecords(), 2);
    data->DeleteRecord(g, a, false); // leaves the group only
    EXPECT_EQ(data->CountRecords(), 2);
    data->RemoveFromGroupOrDelete(-1, b); // root view: the record goes, with its memberships
    EXPECT_EQ(data->CountRecords(), 1);
    auto groups = data->ListGroups();
    auto it = std::find_if(groups.begin(), groups.end(), [&](auto& x) { return x.id == g; });
    ASSERT_NE(it, groups.end());
    EXPECT_EQ(it->members, 0);

    insert("x@example.com");
    insert("x@example.com");
    EXPECT_EQ(data->DeleteRecordsByValue("ADDRESS", "x@example.com"), 2);
    EXPECT_THROW(data->DeleteRecordsByValue("ID; drop table MAILS", "x"), std::invalid_argument);
    data->ClearDatabase();
    EXPECT_EQ(data->CountRecords(), 0);
    EXPECT_FALSE(data->DbModified()); // clearing commits
}

// The first group gets id 1, and a rename after a commit counts as an unsaved change. Adding an
// existing membership throws. MoveToGroup takes a out of g into h, and deleting h keeps the
// record, so every remaining group has no members.
TEST_F(DbFixture, GroupsWithQuotesAreFoundAndRenamesAreUnsavedChanges) {
    int g = data->AddGroup("Jim's \"club\"");
    EXPECT_EQ(g, 1);
    EXPECT_EQ(data->GroupIdByName("Jim's \"club\""), g);
    EXPECT_EQ(data->GroupIdByName("jim's \"club\""), -1); // names compare case-sensitively
    ASSERT_NO_THROW(data->DbCommit(false));
    data->RenameGroup(g, "Renamed");
    EXPECT_TRUE(data->DbModified());
    EXPECT_EQ(data->GroupIdByName("Renamed"), g);

    int a = insert("a@example.com");
    data->AddToGroup(g, a);
    EXPECT_THROW(data->AddToGroup(g, a), db::DbError); // membership exists
    int h = data->AddGroup("Other");
    data->MoveToGroup(h, a);
    data->DeleteGroup(h);
    EXPECT_EQ(data->CountRecords(), 1);
    for (const auto& info : data->ListGroups())
        EXPECT_EQ(info.members, 0) << info.name;
}

TEST_F(DbFixture, FormSaveAddsToTheAutomaticGroup) {
    int g = data->AddGroup("Tokyo");
    db::RecordFields f;
    f[0] = "a@example.com";
    f[2] = "Tokyo";
    // The last argument is the 1-based field whose text names a group. Field 3 holds "Tokyo", so
    // the first record joins that group; "Nowhere" matches no group, and the second record stays
    // out of Tokyo's view.
    auto saved = data->SaveRecordForm(std::nullopt, f, 3);
    ASSERT_TRUE(saved.saved);
    f[2] = "Nowhere";
    auto other = data->SaveRecordForm(std::nullopt, f, 3);
    ASSERT_TRUE(other.saved);
    data->SetCurrentGroup(g);
    data->Refresh();
    EXPECT_EQ(viewIds(), std::vector<int>{saved.id});
}

// MoveAddressToUnsubscribe moves every record with the address, both a and b, into the Unsubscribe
// group and out of Customers. It returns true again when they are already there, and false for an
// unknown, empty or differently cased address. MoveAddressToBounced with true moves the record to
// the Bounced group; with false, it deletes the record.
TEST_F(DbFixture, AddressMovesToTheSpecialGroups) {
    int g = data->AddGroup("Customers");
    int a = insert("same@example.com");
    int b = insert("same@example.com");
    int c = insert("other@example.com");
    data->AddToGroup(g, a);
    ASSERT_NO_THROW(data->DbCommit(false));

    EXPECT_TRUE(data->MoveAddressToUnsubscribe("same@example.com"));
    data->SetCurrentGroup(db::UnsubscribeGroupId);
    data->Refresh();
    EXPECT_EQ(viewIds(), (std::vector<int>{a, b}));
    data->SetCurrentGroup(g);
    data->Refresh();
    EXPECT_TRUE(viewIds().empty());                                  // now in the Unsubscribe group only
    EXPECT_TRUE(data->MoveAddressToUnsubscribe("same@example.com")); // already there: untouched
    EXPECT_FALSE(data->MoveAddressToUnsubscribe("nobody@example.com"));
    EXPECT_FALSE(data->MoveAddressToUnsubscribe(""));
    EXPECT_FALSE(data->MoveAddressToUnsubscribe("SAME@example.com")); // exact match only

    EXPECT_TRUE(data->MoveAddressToBounced("other@example.com", true));
    data->SetCurrentGroup(db::BouncedGroupId);
    data->Refresh();
    EXPECT_EQ(viewIds(), std::vector<int>{c});
    EXPECT_TRUE(data->MoveAddressToBounced("other@example.com", false)); // deletes instead
    EXPECT_FALSE(data->LoadRecord(c));
}

// EditCaptions commits at once, and FieldCaptions pairs the upper-case field name with its
// caption, as in FIELD3=都市. SetCaption numbers captions from 1, so caption 24 is Captions()[23],
// the last of the 24.
TEST_F(DbFixture, CaptionsEditSaveAndDefaults) {
    std::array<std::string, 24> edited = data->Captions();
    edited[0] = "E-mail";
    edited[2] = "都市";
    EXPECT_TRUE(data->EditCaptions(edited));
    EXPECT_EQ(data->Captions()[2], "都市");
    EXPECT_EQ(data->FieldCaptions()[2], "FIELD3=都市");
    // Committed at once: survives a disconnect without a commit.
    data->DbDisconnect(false);
    ASSERT_TRUE(data->DbConnect());
    EXPECT_EQ(data->Captions()[0], "E-mail");

    edited[2] = ""; // an empty caption shows the default again
    EXPECT_TRUE(data->EditCaptions(edited));
    EXPECT_EQ(data->Captions()[2], "field3");

    // The in-memory table is written back at every commit.
    data->SetCaption(24, "Closing words");
    ASSERT_NO_THROW(data->DbCommit(false));
    data->DbDisconnect(false);
    ASSERT_TRUE(data->DbConnect());
    EXPECT_EQ(data->Captions()[23], "Closing words");
}

// The same prepared statement runs with its one parameter switching between null, number and text.
// ID = null matches no row, so null counts 0. The text "2" matches b, whose id is 2 in this fresh
// database.
TEST_F(DbFixture, AStatementsParameterMayChangeBetweenNullTextAndNumber) {
    const int a = insert("a@example.com");
    const int b = insert("b@example.com");
    db::DbAccess access = data->access();
    db::DbStatement count = access.prepare("select count(*) from MAILS where ID = ?");
    struct Step {
        const char* name;
        db::SqlValue value;
        std::int64_t matches;
    };
    const Step steps[] = {
        {"null first", std::monostate{}, 0},  {"then a number", std::int64_t{a}, 1},
        {"a text", std::string_view("2"), 1}, {"a number again", std::int64_t{b}, 1},
        {"null again", std::monostate{}, 0},  {"a number after null", std::int64_t{a}, 1},
    };
    for (const Step& step : steps)
        EXPECT_EQ(count.scalar({step.value}), step.matches) << step.name;
}

// After DbDisconnect, every change throws a DbError of kind NotOpen, while reads answer with
// nothing: no count, no record, no address and no groups. SetSendStatus reports Failed instead of
// throwing.
TEST_F(DbFixture, AClosedDatabaseRefusesChangesAndAnswersReadsWithNothing) {
    const int a = insert("a@example.com");
    ASSERT_NO_THROW(data->DbCommit(false));
    data->DbDisconnect(false);
    struct Change {
        const char* name;
        std::function<void()> run;
    };
    const Change changes[] = {
        {"insert", [this] { data->InsertRecord({}); }},
        {"set a field", [this, a] { data->SetRecordField(a, 2, "Ann"); }},
        {"add a group", [this] { data->AddGroup("Club"); }},
        {"select all", [this] { data->SelectAll(); }},
        {"move to Unsubscribe", [this] { data->MoveAddressToUnsubscribe("a@example.com"); }},
        {"delete duplicates", [this] { db::DeleteDuplicates(*data, 1); }},
    };
    for (const Change& c : changes) {
        try {
            c.run();
            ADD_FAILURE() << c.name << " on a closed database reported no failure";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbErrorKind::NotOpen) << c.name;
        }
    }
    EXPECT_EQ(data->CountRecords(), 0);
    EXPECT_FALSE(data->LoadRecord(a));
    EXPECT_FALSE(data->AddressExists("a@example.com"));
    EXPECT_TRUE(data->ListGroups().empty());
    EXPECT_EQ(data->SetSendStatus(a, 1), db::SendStatusWrite::Failed);
}
