// The rules of the database editor's forms: the record form's add limit and "Next Record", the names
// "Add Group" refuses, and an "Auto Group" run stopped half-way.
#include "DbFixture.h"

#include "db/Cleansing.h"
#include "db/EditorFormRules.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::db;

namespace {

TEST(RecordFormRulesTest, AddLimitAndNextRecord) {
    EXPECT_FALSE(RecordFormAddRefused(0));
    EXPECT_FALSE(RecordFormAddRefused(MaxViewRecords - 1)) << "the millionth record may still be added";
    EXPECT_TRUE(RecordFormAddRefused(MaxViewRecords)) << "a full view takes no more";

    struct Row {
        const char* name;
        int position;
        int count;
        std::optional<int> next;
    };
    const Row rows[] = {
        {"first of three", 0, 3, 1},
        {"middle", 1, 3, 2},
        {"last row", 2, 3, std::nullopt},
        {"only row", 0, 1, std::nullopt},
        {"no current row", -1, 3, std::nullopt},
        {"beyond the view", 5, 3, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NextRecordPosition(row.position, row.count), row.next) << row.name;
}

TEST(RecordFormRules, OnlyAFormWithSomethingInItAddsARecord) {
    RecordFields fields{};
    EXPECT_TRUE(RecordFormEmpty(fields));
    fields[19] = "  \t ";
    EXPECT_TRUE(RecordFormEmpty(fields)) << "blanks alone";
    fields[19] = "x";
    EXPECT_FALSE(RecordFormEmpty(fields)) << "the last field alone";
}

class AddGroupRuleTest : public test::DbFixture {};

TEST_F(AddGroupRuleTest, RefusalsInOrder) {
    data->AddGroup("Tokyo");
    struct Row {
        const char* name;
        std::string groupName;
        GroupNameCheck check;
    };
    const Row rows[] = {
        {"empty", "", GroupNameCheck::Empty},
        {"root entry, other case", "all RECORDS", GroupNameCheck::Reserved},
        {"Unsubscribe entry", "Unsubscribed", GroupNameCheck::Reserved},
        {"Bounced entry", "BOUNCED EMAILS", GroupNameCheck::Reserved},
        {"existing group", "Tokyo", GroupNameCheck::Exists},
        {"stored special name", "Bounced", GroupNameCheck::Exists},
        {"longer than the columns", std::string(101, 'x'), GroupNameCheck::TooLong},
        {"other case of an existing group", "tokyo", GroupNameCheck::Accepted},
        {"Japanese with a quote", "東京's 支店", GroupNameCheck::Accepted},
        {"exactly the column's length", std::string(100, 'y'), GroupNameCheck::Accepted},
    };
    for (const Row& row : rows) {
        const NewGroup added = AddGroupNamed(*data, row.groupName);
        EXPECT_EQ(added.check, row.check) << row.name;
        EXPECT_EQ(added.id != -1, row.check == GroupNameCheck::Accepted) << row.name;
        if (row.check == GroupNameCheck::Accepted) {
            EXPECT_EQ(data->GroupIdByName(row.groupName), added.id) << row.name;
        }
    }
    EXPECT_EQ(data->ListGroups().size(), 6u) << "the special groups, Tokyo and the three accepted";
}

TEST_F(AddGroupRuleTest, StoppedAutoGroupRunLeavesTheGroupsAsTheyWere) {
    const int tokyo = data->AddGroup("Tokyo");
    const int kept = insert("a@x.jp", "A", "Tokyo");
    data->AddToGroup(tokyo, kept); // unsaved work from before the run stays
    for (int i = 0; i < 4; ++i)
        insert("b" + std::to_string(i) + "@x.jp", "B", "Tokyo");
    std::atomic<bool> stop{false};
    std::size_t seen = 0;
    const auto stopped = AssignToGroups(*data, 3, stop, [&](std::size_t done, std::size_t) {
        seen = done;
        if (done == 3)
            stop = true;
    });
    EXPECT_FALSE(stopped.has_value());
    EXPECT_EQ(seen, 3u) << "ends after the record in hand";
    data->SetCurrentGroup(tokyo);
    data->Refresh();
    EXPECT_EQ(data->View().count(), 1) << "memberships of the stopped run taken back";

    stop = false;
    EXPECT_EQ(AssignToGroups(*data, 3, stop, {}), std::optional<std::size_t>(4));
    data->Refresh();
    EXPECT_EQ(data->View().count(), 5);
}

} // namespace

namespace {

class FieldNamesTest : public test::DbFixture {};

TEST_F(FieldNamesTest, FailedEditLeavesEveryCaptionAsStored) {
    std::array<std::string, CaptionCount> edited = data->Captions();
    edited[0] = "メール";
    edited[1] = std::string(101, 'n'); // longer than the caption column
    EXPECT_THROW(data->EditCaptions(edited), DbError);
    EXPECT_EQ(data->Captions()[0], "Mail Address") << "the first caption was not stored";
    data->DbCommit(false); // writes the caption table back
    data->LoadFieldCaptions();
    EXPECT_EQ(data->Captions()[0], "Mail Address");

    edited[1] = "氏名";
    EXPECT_TRUE(data->EditCaptions(edited));
    data->LoadFieldCaptions();
    EXPECT_EQ(data->Captions()[0], "メール");
    EXPECT_EQ(data->Captions()[1], "氏名");
    EXPECT_FALSE(data->EditCaptions(edited)) << "nothing changed";
}

} // namespace
