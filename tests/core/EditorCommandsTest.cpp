// The database editor's commands on a real database: field moves over the whole view, the edit bar,
// records dropped onto groups.
#include "DbFixture.h"

#include "db/EditorCommands.h"

using namespace corvane;
using corvane::test::DbFixture;

namespace {

class EditorCommandsTest : public DbFixture {
protected:
    std::unique_ptr<db::EditorCommands> editor;
    void SetUp() override {
        DbFixture::SetUp();
        editor = std::make_unique<db::EditorCommands>(*data);
    }
    std::string field(int id, int field) { return data->LoadRecord(id)->fields[field - 1]; }
    std::vector<int> members(int group) {
        data->SetCurrentGroup(group);
        data->Refresh();
        return viewIds();
    }
};

} // namespace

TEST_F(EditorCommandsTest, MovesExchangeTheFieldsOfEveryRecordOfTheViewAndNoOther) {
    // more records than one statement takes, so that every batch is seen to
    const int total = 2600;
    for (int i = 1; i <= total; ++i)
        insert("a" + std::to_string(i) + "@example.com", "Name " + std::to_string(i));
    data->AddToGroup(db::UnsubscribeGroupId, total); // outside the root view
    data->Refresh();
    ASSERT_EQ(data->View().count(), total - 1);
    ASSERT_NO_THROW(data->DbCommit(false));
    (void)data->View().row(0); // a page held before the move shows the move too

    EXPECT_EQ(editor->moveColumn(db::FirstFieldColumn, db::ColumnMove::Right), db::FirstFieldColumn + 1);
    EXPECT_TRUE(data->DbModified());
    for (int id : {1, 1000, 1001, 2599}) {
        EXPECT_EQ(field(id, 1), "Name " + std::to_string(id)) << id;
        EXPECT_EQ(field(id, 2), "a" + std::to_string(id) + "@example.com") << id;
    }
    EXPECT_EQ(data->View().row(0).fields[0], "Name 1");
    EXPECT_EQ(field(total, 1), "a2600@example.com"); // not in the view: unchanged

    EXPECT_EQ(editor->moveColumn(db::FirstFieldColumn + 1, db::ColumnMove::Left), db::FirstFieldColumn);
    EXPECT_EQ(field(7, 1), "a7@example.com");
    EXPECT_EQ(editor->moveColumn(db::LastFieldColumn, db::ColumnMove::Right), db::LastFieldColumn);
}

TEST_F(EditorCommandsTest, EditBarWritesOnlyFieldColumnsOfRowsInTheView) {
    insert("a@example.com", "Ann");
    data->Refresh();
    EXPECT_FALSE(editor->editCell(0, db::SelectColumn, "x"));
    EXPECT_FALSE(editor->editCell(0, db::SentColumn, "x"));
    EXPECT_FALSE(editor->editCell(1, db::FirstFieldColumn, "x"));
    EXPECT_EQ(field(1, 2), "Ann");
    EXPECT_EQ(data->LoadRecord(1)->selected, 1);

    EXPECT_TRUE(editor->editCell(0, db::FirstFieldColumn + 1, "山田 太郎"));
    EXPECT_EQ(field(1, 2), "山田 太郎");
    EXPECT_EQ(data->View().row(0).fields[1], "山田 太郎");
    // the column holds 100 characters here: a longer paste is cut, not refused by the engine
    EXPECT_TRUE(editor->editCell(0, db::FirstFieldColumn + 1, std::string(300, 'x')));
    EXPECT_EQ(field(1, 2), std::string(100, 'x'));
}

TEST_F(EditorCommandsTest, DropsFollowTheTargetAndSourceRulesAndStopAtTheFirstFailure) {
    const int club = data->AddGroup("Club");
    const int team = data->AddGroup("Team");
    for (int i = 1; i <= 5; ++i)
        insert("m" + std::to_string(i) + "@example.com");

    // from the root into a group: joins it; a record already there ends the drop
    data->AddToGroup(club, 3);
    EXPECT_EQ(editor->dropRecords(db::RootEntry, club, {1, 2, 3, 4}), 2);
    EXPECT_EQ(members(club), (std::vector<int>{1, 2, 3}));

    // from a group into the unsubscribe group: every membership goes there, also of a record in two groups
    data->AddToGroup(team, 1);
    EXPECT_EQ(editor->dropRecords(club, db::UnsubscribeGroupId, {1, 2}), 2);
    EXPECT_EQ(members(db::UnsubscribeGroupId), (std::vector<int>{1, 2}));
    EXPECT_EQ(members(club), std::vector<int>{3});
    EXPECT_TRUE(members(team).empty());

    // from the root into the bounced group: only joins it
    data->AddToGroup(team, 5);
    EXPECT_EQ(editor->dropRecords(db::RootEntry, db::BouncedGroupId, {5}), 1);
    EXPECT_EQ(members(team), std::vector<int>{5});
    EXPECT_EQ(members(db::BouncedGroupId), std::vector<int>{5});

    // out of a special group into a group: leaves it and joins the target
    EXPECT_EQ(editor->dropRecords(db::UnsubscribeGroupId, team, {1}), 1);
    EXPECT_EQ(members(db::UnsubscribeGroupId), std::vector<int>{2});
    EXPECT_EQ(members(team), (std::vector<int>{1, 5}));

    // out of a special group onto "All Records": back in the root view, every record of the drop
    data->AddToGroup(db::UnsubscribeGroupId, 4);
    EXPECT_EQ(editor->dropRecords(db::UnsubscribeGroupId, db::RootEntry, {2, 4}), 2);
    EXPECT_TRUE(members(db::UnsubscribeGroupId).empty());
    EXPECT_EQ(members(-1), (std::vector<int>{1, 2, 3, 4}));
}
