// The editor's clean-up tools: address rule and checks, duplicates, automatic grouping, search and replace.
#include "DbFixture.h"

#include "db/AddressCheck.h"
#include "db/Cleansing.h"
#include "db/Duplicates.h"
#include "db/SearchReplace.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::db;

namespace {

class CleansingTest : public test::DbFixture {
protected:
    // Returns the given 1-based field of every displayed row, in view order.
    std::vector<std::string> column(int field) {
        // Refreshes first so that rows changed by an earlier call are seen.
        data->Refresh();
        std::vector<std::string> values;
        for (int p = 0; p < data->View().count(); ++p)
            values.push_back(data->View().row(p).fields[static_cast<size_t>(field - 1)]);
        return values;
    }
};

} // namespace

// The rule tests for a missing "@" before a comma and for a comma before non-ASCII, so "山田,x"
// reports only NoAtMark. Half-width katakana pass, invalid UTF-8 counts as double-byte, and each
// problem maps to its own message id.
TEST(AddressRuleTest, ProblemsInTheOrderTheRuleTests) {
    struct Case {
        const char* name;
        const char* text;
        AddressProblem problem;
        int textId;
    };
    const Case cases[] = {
        {"plain", "user@example.com", AddressProblem::None, 598},
        {"half-width katakana", "ｶﾀｶﾅ@example.jp", AddressProblem::None, 598},
        {"no dot is still valid here", "user@localhost", AddressProblem::None, 598},
        {"empty", "", AddressProblem::NoAtMark, 596},
        {"no at sign, comma and kanji", "山田,x", AddressProblem::NoAtMark, 596},
        {"at sign and comma", "a,b@example.com", AddressProblem::Comma, 599},
        {"full-width letter", "ｕser@example.com", AddressProblem::DoubleByte, 597},
        {"invalid UTF-8", "user\xff@example.com", AddressProblem::DoubleByte, 597},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckAddress(c.text), c.problem) << c.name;
        EXPECT_EQ(AddressProblemText(CheckAddress(c.text)), c.textId) << c.name;
    }
}

// CheckAddresses scans the displayed rows from a start position and returns the first invalid one,
// with its view position, record id and problem.
TEST_F(CleansingTest, CheckAddressesStopsAtTheFirstInvalidDisplayedRow) {
    data->Refresh();
    EXPECT_FALSE(CheckAddresses(*data, 1)) << "an empty list has nothing invalid";
    insert("good@x.jp", "a@b.c");
    insert("bad", "b@c.d");
    insert("x,y@x.jp", "no at sign");
    data->Refresh();
    // Row 0 is valid, so the first hit is "bad" at position 1 with record id 2.
    auto first = CheckAddresses(*data, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->position, 1);
    EXPECT_EQ(first->id, 2);
    EXPECT_EQ(first->problem, AddressProblem::NoAtMark);
    auto next = CheckAddresses(*data, 1, first->position + 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->problem, AddressProblem::Comma);
    // Starting past the last row finds nothing.
    EXPECT_FALSE(CheckAddresses(*data, 1, 3));
    // Another column is checked by its own text.
    auto byName = CheckAddresses(*data, 2);
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->position, 2);
}

TEST_F(CleansingTest, DeleteInvalidAddresses) {
    int group = data->AddGroup("G");
    const int good = insert("user@example.com");
    // Deletion applies the stricter SQL pattern, so an address the rule accepts can still be
    // deleted.
    insert("user@localhost"); // passes the rule but not LIKE '%@%.%'
    insert("");
    const int invalidInGroup = insert("broken");
    const int outside = insert("other@x.jp");
    data->AddToGroup(group, invalidInGroup);
    data->AddToGroup(group, good);

    // In a group view the invalid member leaves the group; the table-wide pass deletes the rest.
    data->SetCurrentGroup(group);
    data->Refresh();
    // Three records go: the localhost address, the empty one and "broken". Afterwards the group
    // view shows only the good member, and the table keeps the two addresses that have a dot after
    // the "@".
    EXPECT_EQ(DeleteInvalidAddresses(*data, 1), 3);
    EXPECT_EQ(viewIds(), (std::vector<int>{good}));
    data->SetCurrentGroup(-1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"user@example.com", "other@x.jp"}));
    // Ids are handed out from 1 in insertion order.
    EXPECT_EQ(outside, 5);
    EXPECT_TRUE(data->DbModified());
}

TEST_F(CleansingTest, DeleteDuplicatesKeepsOneOfEachValue) {
    auto small = makeData(400); // values longer than 255 characters must be compared whole
    // The replacement database is created and connected before the old object is released.
    std::swap(data, small);
    data->DbMakeWorkingPath();
    ASSERT_TRUE(data->DbCreate(data->WorkingPath()));
    ASSERT_TRUE(data->DbConnect());
    small.reset();

    const std::string longA = std::string(300, 'x') + "A", longB = std::string(300, 'x') + "B";
    int group = data->AddGroup("G");
    for (const char* name : {"Tanaka", "Tanaka", "TANAKA", "Tanaka"})
        insert(std::to_string(data->CountRecords()) + "@x.jp", name);
    insert("5@x.jp", longA);
    insert("6@x.jp", longB);
    insert("7@x.jp", "山田");
    insert("8@x.jp", "山田");
    for (int id = 1; id <= 8; ++id)
        data->AddToGroup(group, id);

    // Two extra "Tanaka" and one "山田" go. The comparison is case-sensitive, so "TANAKA" stays, and
    // the long values, which differ only after 300 characters, both stay.
    EXPECT_EQ(DeleteDuplicates(*data, 2), 3);
    auto names = column(2);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TANAKA", "Tanaka", longA, longB, "山田"}));
    EXPECT_EQ(data->ListGroups().front().members, 5) << "memberships of deleted records go with them";
    // A second run on another field works with the redefined procedure.
    EXPECT_EQ(DeleteDuplicates(*data, 1), 0);
    EXPECT_NO_THROW(data->DbCommit(false));
}

TEST_F(CleansingTest, FindDuplicatesListsTheViewsRecordsOfRepeatedValues) {
    int group = data->AddGroup("G");
    const int a1 = insert("a@x.jp", "twice, one in group");
    insert("a@x.jp", "twice, other");
    const int b1 = insert("b@x.jp", "in group");
    const int b2 = insert("b@x.jp", "in group too");
    const int once = insert("once@x.jp");
    for (int id : {a1, b1, b2, once})
        data->AddToGroup(group, id);
    data->SetCurrentGroup(group);
    data->Refresh();

    // records lists only the view's records whose value repeats anywhere in the table, so a1
    // appears although its twin is outside the group; tableCount counts all four records in the
    // table that share a repeated value.
    DuplicateList list = FindDuplicates(*data, 1);
    EXPECT_EQ(list.tableCount, 4);
    std::vector<int> ids;
    for (const auto& r : list.records)
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<int>{a1, b1, b2}));

    DeleteListedDuplicate(*data, b2);
    list = FindDuplicates(*data, 1);
    EXPECT_EQ(list.tableCount, 2);
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records[0].id, a1);
}

TEST_F(CleansingTest, DeleteByValuesOfAFileColumn) {
    insert("a@x.jp");
    insert("b@x.jp");
    insert("b@x.jp");
    insert("Mail");
    insert("c@x.jp");
    ImportRows file = {{"Heading", "Mail"}, {"1", "a@x.jp"}, {"2"},
                       {"3", "b@x.jp"},     {"4", "a@x.jp"}, {"5", " c@x.jp"}};
    // Takes column 1 of every row that has one, the heading row included, and skips the short row.
    auto values = ColumnValues(file, 1);
    EXPECT_EQ(values.size(), 5u) << "the short row gives nothing";

    // An unknown caption finds no field, and the counts below show it deleted nothing.
    EXPECT_FALSE(DeleteByValues(*data, "no such caption", values).fieldFound);
    DeleteByValuesResult r = DeleteByValues(*data, "MAIL ADDRESS", values);
    EXPECT_TRUE(r.fieldFound);
    // a@x.jp once although listed twice, both b@x.jp, the heading "Mail" as a value; " c@x.jp" misses.
    EXPECT_EQ(r.deleted, 4);
    EXPECT_EQ(data->CountRecords(), 1);
}

TEST_F(CleansingTest, AutoGroupAssignsToExistingGroupsOnly) {
    settings::Settings s;
    // The setting stores a list position: position 2 yields field 3, position 21 yields no field,
    // and turning it off stores -1.
    EXPECT_EQ(AutoGroupFieldOf(s), 0) << "off by default";
    SetAutoGroup(s, true, 2);
    EXPECT_EQ(AutoGroupFieldOf(s), 3);
    SetAutoGroup(s, true, 21);
    EXPECT_EQ(AutoGroupFieldOf(s), 0) << "the date position names no record field";
    SetAutoGroup(s, false, 2);
    EXPECT_EQ(s.autoGroupField, -1);

    int tokyo = data->AddGroup("Tokyo");
    const int t1 = insert("a@x.jp", "A", "Tokyo");
    insert("b@x.jp", "B", "Osaka");
    const int t2 = insert("c@x.jp", "C", "Tokyo");
    data->AddToGroup(tokyo, t1);
    std::size_t calls = 0;
    // Adds each record to the existing group whose name equals its field value and returns the
    // number of new memberships; progress is reported once for each of the three records.
    EXPECT_EQ(AssignToGroups(*data, 3,
                             [&](std::size_t done, std::size_t total) {
                                 ++calls;
                                 EXPECT_EQ(total, 3u);
                                 EXPECT_LE(done, total);
                             }),
              1u)
        << "the present member stays, one is added";
    EXPECT_EQ(calls, 3u);
    data->SetCurrentGroup(tokyo);
    data->Refresh();
    EXPECT_EQ(viewIds(), (std::vector<int>{t1, t2}));
    // No value in field 2 matches a group name, so nothing is added.
    EXPECT_EQ(AssignToGroups(*data, 2), 0u) << "no value names a group";
    EXPECT_EQ(data->ListGroups().size(), 3u) << "no group is created";
}

TEST_F(CleansingTest, FindNextWalksTheViewAndStartsAgain) {
    insert("a@x.jp", "apple", "pineapple");
    insert("b@x.jp", "banana");
    insert("apple@x.jp");
    data->Refresh();
    settings::Settings s;
    CSearchReplace search(*data, s);
    // SetTexts keeps both texts in the settings as well.
    search.SetTexts("apple", "pear");
    EXPECT_EQ(s.databaseFind, "apple");
    EXPECT_EQ(s.databaseReplace, "pear");

    std::vector<CellPosition> found;
    std::optional<CellPosition> at;
    // Cells are walked row by row and, within a row, column by column; columns 0 and 1 are status
    // columns, so field n sits at column n + 1. Substrings match, so "pineapple" counts, and the
    // loop ends because FindNext returns nothing after the last match.
    while ((at = search.FindNext(at)))
        found.push_back(*at);
    EXPECT_EQ(found, (std::vector<CellPosition>{{0, 3}, {0, 4}, {2, 2}}));
    EXPECT_EQ(search.FindNext(CellPosition{0, 0}), (CellPosition{0, 3})) << "from a status column";
    // A position past the last field moves on to the next row.
    EXPECT_EQ(search.FindNext(CellPosition{1, 21}), (CellPosition{2, 2})) << "past the last field";
    search.SetTexts("", "x");
    EXPECT_FALSE(search.FindNext(std::nullopt)) << "an empty text finds nothing";
}

TEST_F(CleansingTest, ReplaceOneCellAndAll) {
    EXPECT_EQ(ReplaceOccurrences("aXbXX", "X", "yy"), "ayybyyyy");
    // Matches are replaced left to right without overlapping, so "aaa" becomes "ba".
    EXPECT_EQ(ReplaceOccurrences("aaa", "aa", "b"), "ba");
    // An empty search text leaves the value unchanged.
    EXPECT_EQ(ReplaceOccurrences("abc", "", "z"), "abc");

    // A table built by makeData(8), so the replacement below that would grow a value to nine
    // characters is refused.
    auto tiny = makeData(8);
    std::swap(data, tiny);
    data->DbMakeWorkingPath();
    ASSERT_TRUE(data->DbCreate(data->WorkingPath()));
    ASSERT_TRUE(data->DbConnect());
    tiny.reset();
    insert("o@x.jp", "O'Neil", "O'Neil");
    insert("oo@x.jp", "oooo");
    data->Refresh();
    settings::Settings s;
    CSearchReplace search(*data, s);

    search.SetTexts("O'", "Mc'");
    // Cell {0, 3} is field 2 of row 0; field 3 holds the same text but is not touched.
    EXPECT_EQ(search.Replace({0, 3}), ReplaceOutcome::Replaced);
    EXPECT_EQ(data->View().row(0).fields[1], "Mc'Neil") << "the view shows the new text";
    // The cell now holds no "O'", so a second Replace finds nothing there.
    EXPECT_EQ(search.Replace({0, 3}), ReplaceOutcome::NotFound);
    // The record loaded from the database confirms that the change was stored, not only shown in
    // the view.
    EXPECT_EQ(data->LoadRecord(1)->fields[1], "Mc'Neil");

    search.SetTexts("o", "0o");
    ReplaceAllResult all = search.ReplaceAll();
    EXPECT_EQ(all.changed, 2);
    EXPECT_EQ(all.tooLong, 1) << "\"oo@x.jp\" would become nine characters";
    EXPECT_EQ(column(1), (std::vector<std::string>{"0o@x.jp", "oo@x.jp"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"Mc'Neil", "0o0o0o0o"}));
    EXPECT_EQ(column(3)[0], "O'Neil") << "capital O is not o";
    EXPECT_TRUE(data->DbModified());
}
