// Which records a run reads: the five modes, never the Unsubscribe or Bounced groups, and nothing at all
// when the database cannot be read.
#include "DamagedDatabase.h"
#include "DbFixture.h"

#include "transmit/LoadSendRecords.h"

using namespace corvane;
using corvane::test::DbFixture;
using transmit::SelectionMode;

TEST_F(DbFixture, LoadSendRecordsModes) {
    int club = data->AddGroup("Club");
    insert("ann@example.com", "Ann");       // 1 sent
    insert("bob@example.com", "Bob");       // 2 failed, not selected
    insert("o'neil@example.com", "Neil");   // 3 unsent, in the club
    insert("unsub@example.com", "Gone");    // 4 unsent, unsubscribed
    insert("bounce@example.com", "Bounce"); // 5 unsent, bounced
    data->SetRecordFlag(1, db::TDbData::Flag::SendResult, 1);
    data->SetRecordFlag(2, db::TDbData::Flag::SendResult, 2);
    data->SetRecordFlag(2, db::TDbData::Flag::Selected, 0);
    data->AddToGroup(club, 3);
    data->AddToGroup(club, 4);
    data->AddToGroup(db::UnsubscribeGroupId, 4);
    data->AddToGroup(db::BouncedGroupId, 5);

    struct Case {
        const char* name;
        SelectionMode mode;
        std::string group;
        std::string text;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"all", SelectionMode::All, "", "", {1, 2, 3}},
        {"selected", SelectionMode::Selected, "", "", {1, 3}},
        {"unsent or failed", SelectionMode::Unsent, "", "", {2, 3}},
        {"group", SelectionMode::Group, "Club", "", {3}},
        {"unknown group", SelectionMode::Group, "Nobody", "", {}},
        {"contains", SelectionMode::Contains, "", "example", {1, 2, 3}},
        {"contains a quote", SelectionMode::Contains, "", "o'n", {3}},
        {"contains nothing", SelectionMode::Contains, "", "zzz", {}},
    };
    merge::MergeRecordSet set;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transmit::LoadSendRecords(*data, c.mode, c.group, c.text, set);
        std::vector<int> ids;
        for (std::size_t i = 0; i < set.Count(); ++i)
            ids.push_back(set.Id(i));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids);
        // The count the Transmission dialog shows beside the choice is what a run reads.
        EXPECT_EQ(data->CountSendRecords({c.mode, c.group, c.text}), static_cast<std::int64_t>(c.ids.size()));
    }
    transmit::LoadSendRecords(*data, SelectionMode::Group, "Club", "", set);
    ASSERT_EQ(set.Count(), 1u);
    EXPECT_EQ(set.Field(0, 1), "o'neil@example.com");
    EXPECT_EQ(set.Field(0, 2), "Neil");
    EXPECT_EQ(set.Result(0), 0);
}

TEST_F(DbFixture, LoadSendRecordsFailureReachesTheCallerAndNothingReadIsUsed) {
    constexpr int Records = 400; // several data pages
    const int club = data->AddGroup("Club");
    for (int i = 1; i <= Records; ++i) {
        const int id = insert("user" + std::to_string(i) + "@example.com", "Name " + std::to_string(i));
        if (i % 2 == 0)
            data->AddToGroup(club, id);
    }
    ASSERT_NO_THROW(data->DbCommit(false));
    merge::MergeRecordSet set;
    ASSERT_EQ(transmit::LoadSendRecords(*data, SelectionMode::All, "", "", set), std::size_t{Records});

    data->DbDisconnect(false);
    ASSERT_GE(test::DamageRecordPage(data->WorkingPath()), 0);
    ASSERT_TRUE(data->DbConnect()); // the damage lies in the records only

    struct Case {
        const char* name;
        SelectionMode mode;
        std::string group;
    };
    const Case cases[] = {
        {"all", SelectionMode::All, ""},
        {"group", SelectionMode::Group, "Club"},
        {"unsent", SelectionMode::Unsent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.Add(Records + 1, 0, merge::MergeRecordSet::FieldTexts{}); // what an earlier selection left
        try {
            transmit::LoadSendRecords(*data, c.mode, c.group, "", set);
            ADD_FAILURE() << "a damaged database was read without an error";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbErrorKind::Engine);
            EXPECT_NE(e.engineText().find("corrupt"), std::string::npos) << e.engineText();
        }
        EXPECT_EQ(set.Count(), 0u); // neither the earlier selection nor a part of this one
    }
}
