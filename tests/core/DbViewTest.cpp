// The record view: group, filter, display mode and order, and the bulk updates on what it shows.
#include "DbFixture.h"

#include "db/FilterBuilder.h"

using namespace corvane;
using corvane::test::DbFixture;

namespace {

// Adds the group "Club" and six records whose send results and group memberships are described
// below, then refreshes the view.
class ViewTest : public DbFixture {
protected:
    // -1 until SetUp stores the id returned by AddGroup. SetCurrentGroup(-1) is the root view.
    int group = -1;
    // ids 1..6: 1 Ann sent, 2 bob unsent, 3 Carl failed, 4 O'Hara unsent (in group), 5 unsubscribed,
    // 6 bounced.
    void SetUp() override {
        DbFixture::SetUp();
        group = data->AddGroup("Club");
        insert("ann@example.com", "Ann SMITH", "Tokyo");
        insert("bob@example.com", "bob smith", "Osaka");
        insert("carl@example.com", "Carl", "Tokyo");
        insert("hara@example.com", "O'Hara", "Kyoto");
        insert("unsub@example.com", "Smith U", "Tokyo");
        insert("bounce@example.com", "Smith B", "Tokyo");
        data->SetRecordFlag(1, db::TDbData::Flag::SendResult, 1);
        data->SetRecordFlag(3, db::TDbData::Flag::SendResult, 2);
        data->AddToGroup(group, 4);
        data->AddToGroup(group, 3);
        data->AddToGroup(db::UnsubscribeGroupId, 5);
        data->AddToGroup(db::BouncedGroupId, 6);
        data->Refresh();
    }
    // Both helpers read a record's stored flags through LoadRecord, not through the view, so they
    // also see records the view hides.
    int selected(int id) { return data->LoadRecord(id)->selected; }
    int sent(int id) { return data->LoadRecord(id)->sent; }
};

} // namespace

TEST_F(ViewTest, RootLeavesOutTheSpecialGroupsWhichCanBeChosen) {
    // The root view leaves out 5 and 6, which belong to the special groups. Choosing a group shows
    // only its members, in id order.
    EXPECT_EQ(viewIds(), (std::vector<int>{1, 2, 3, 4}));
    data->SetCurrentGroup(db::UnsubscribeGroupId);
    data->Refresh();
    EXPECT_EQ(viewIds(), std::vector<int>{5});
    data->SetCurrentGroup(group);
    data->Refresh();
    EXPECT_EQ(viewIds(), (std::vector<int>{3, 4}));
}

TEST_F(ViewTest, DisplayModesAndOrder) {
    struct Case {
        db::DisplayMode mode;
        std::vector<int> ids;
    };
    // With record 2 deselected, Selected shows 1, 3 and 4. Unsent still shows 2 and 4, because it
    // ignores selection and excludes failed record 3.
    data->SetRecordFlag(2, db::TDbData::Flag::Selected, 0);
    const Case cases[] = {
        {db::DisplayMode::All, {1, 2, 3, 4}}, {db::DisplayMode::Selected, {1, 3, 4}},
        {db::DisplayMode::Sent, {1}},         {db::DisplayMode::Unsent, {2, 4}},
        {db::DisplayMode::Errors, {3}},
    };
    for (const Case& c : cases) {
        // SetDisplayMode takes effect in the view without a Refresh call.
        data->SetDisplayMode(c.mode);
        EXPECT_EQ(viewIds(), c.ids) << static_cast<int>(c.mode);
    }
    data->SetDisplayMode(db::DisplayMode::All);
    EXPECT_TRUE(data->SetOrderColumn(1, true)); // SENDING, then the engine's order among equals
    EXPECT_EQ(data->OrderClause(), " SENDING asc");
    EXPECT_EQ(data->View().idAt(0), 2);
    // Binary descending order puts lowercase first: "bob smith", then "O'Hara", "Carl", "Ann
    // SMITH", which gives 2, 4, 3, 1.
    EXPECT_TRUE(data->SetOrderColumn(3, false)); // NAME descending, binary order of the text
    EXPECT_EQ(viewIds(), (std::vector<int>{2, 4, 3, 1}));
    // Column 22 is refused and the previous order clause stays.
    EXPECT_FALSE(data->SetOrderColumn(22, true));
    EXPECT_EQ(data->OrderClause(), " NAME desc");
}

TEST_F(ViewTest, FiltersMatchIncludeExcludeWithQuotes) {
    struct Case {
        const char* name;
        db::FilterRule rule;
        std::vector<db::FilterItem> items;
        bool useOr;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"include is case-insensitive", db::FilterRule::Include, {{"NAME", "smith"}}, false, {1, 2}},
        {"match is exact", db::FilterRule::Match, {{"NAME", "bob smith"}}, false, {2}},
        {"quote in the text", db::FilterRule::Match, {{"NAME", "  O'Hara "}}, false, {4}},
        {"don't include", db::FilterRule::DontInclude, {{"FIELD3", "tokyo"}}, false, {2, 4}},
        {"or with an empty middle",
         db::FilterRule::Include,
         {{"NAME", "ann"}, {"NAME", "  "}, {"FIELD3", "Kyoto"}},
         true,
         {1, 4}},
        {"and", db::FilterRule::Include, {{"NAME", "smith"}, {"FIELD3", "tokyo"}}, false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty condition resets the filter between cases, so the final FilterCondition
        // reflects only the last case.
        data->AddFilterCondition(false, "");
        // In the or case, the blank middle item widens nothing: "ann" matches 1 and "Kyoto"
        // matches 4.
        for (const std::string& condition : db::BuildFilterConditions(c.rule, c.items))
            data->AddFilterCondition(c.useOr, condition);
        data->Refresh();
        EXPECT_EQ(viewIds(), c.ids) << data->FilterCondition();
    }
    // The last case's two conditions are each wrapped in parentheses and joined with and.
    EXPECT_EQ(data->FilterCondition(), "(NAME containing 'smith') and (FIELD3 containing 'tokyo')");
}

TEST_F(ViewTest, BulkUpdatesTouchOnlyTheDisplayedRecords) {
    // Select None in the root view leaves the special groups alone.
    data->SelectNone();
    EXPECT_EQ(selected(1), 0);
    // Records 5 and 6 are not displayed in the root view, so they keep Selected at 1.
    EXPECT_EQ(selected(5), 1);
    EXPECT_EQ(selected(6), 1);

    // Select All with "Display Unsent" in the group selects only its unsent records.
    data->SetCurrentGroup(group);
    data->SetDisplayMode(db::DisplayMode::Unsent);
    // The group shows only unsent record 4. Record 3 has failed and record 2 is not a member, so
    // both keep the 0 set by SelectNone.
    data->SelectAll();
    EXPECT_EQ(selected(4), 1);
    EXPECT_EQ(selected(3), 0);
    EXPECT_EQ(selected(2), 0);

    // Select Unsent Items in the root view: unsent on, sent off, failed untouched.
    data->SetCurrentGroup(-1);
    data->SetDisplayMode(db::DisplayMode::All);
    data->SetRecordFlag(3, db::TDbData::Flag::Selected, 1);
    data->SetRecordFlag(1, db::TDbData::Flag::Selected, 1);
    // Unsent record 2 is turned on, sent record 1 off, and failed record 3 keeps the 1 set just
    // above.
    data->SelectUnsent();
    EXPECT_EQ(selected(2), 1);
    EXPECT_EQ(selected(1), 0);
    EXPECT_EQ(selected(3), 1);

    // Clear Transmission Result in the root view spares the Bounced group.
    data->SetRecordFlag(6, db::TDbData::Flag::SendResult, 2);
    // Records 1 and 3 are reset to 0. Record 6 is in Bounced, hidden from the root view, so its 2
    // stays.
    data->ClearTransmissionResult();
    EXPECT_EQ(sent(1), 0);
    EXPECT_EQ(sent(3), 0);
    EXPECT_EQ(sent(6), 2);
}

TEST_F(ViewTest, RowsAreFetchedLazilyByPage) {
    // The count is known before any row is fetched.
    EXPECT_EQ(data->View().count(), 4);
    EXPECT_EQ(data->View().cachedRows(), 0);
    EXPECT_EQ(data->View().row(2).fields[1], "Carl");
    // Fetching row 2 loads its whole page, which here holds all 4 rows.
    EXPECT_EQ(data->View().cachedRows(), 4); // the page that holds row 2
    EXPECT_EQ(data->View().row(0).fields[0], "ann@example.com");
    // Past the end, idAt returns -1 while row throws out_of_range.
    EXPECT_EQ(data->View().idAt(4), -1);
    EXPECT_THROW(data->View().row(4), std::out_of_range);
    // The values come back unique and sorted. The second argument caps the count, so 2 keeps Kyoto
    // and Osaka.
    EXPECT_EQ(data->DistinctValues("FIELD3"), (std::vector<std::string>{"Kyoto", "Osaka", "Tokyo"}));
    EXPECT_EQ(data->DistinctValues("FIELD3", 2), (std::vector<std::string>{"Kyoto", "Osaka"}));
}
