// The database editor's rules that need no database: field moves, the edit bar's cut, group deletions,
// the menu's enabled states and the saved file's name.
#include "db/EditorRules.h"
#include "app/TextId.h"
#include "db/Record.h"

#include <gtest/gtest.h>

using namespace corvane;
using db::ColumnMove;

// The table expects moves only among columns 2 to 21, where column c holds field c-1: Right from
// column 20 gives (19, 20), the current field first and its neighbour second, while Left from
// column 21 gives (20, 19). Columns 0 and 1, -1 and 22, and moves that would leave fields 1 to 20,
// all give nullopt.
TEST(EditorRules, MovesExchangeNeighbouringFieldsInsideTheFieldColumns) {
    using Fields = std::optional<std::pair<int, int>>;
    const struct {
        const char* name;
        int column;
        ColumnMove move;
        Fields fields;
    } cases[] = {
        {"right from the address exchanges address and name", 2, ColumnMove::Right, std::pair(1, 2)},
        {"right from the last field does nothing", 21, ColumnMove::Right, std::nullopt},
        {"right from field 19", 20, ColumnMove::Right, std::pair(19, 20)},
        {"left from the address does nothing", 2, ColumnMove::Left, std::nullopt},
        {"left from the name", 3, ColumnMove::Left, std::pair(2, 1)},
        {"left from the last field", 21, ColumnMove::Left, std::pair(20, 19)},
        {"the sent column", 0, ColumnMove::Right, std::nullopt},
        {"the select column", 1, ColumnMove::Right, std::nullopt},
        {"no current column", -1, ColumnMove::Left, std::nullopt},
        {"beyond the columns", 22, ColumnMove::Left, std::nullopt},
    };
    // Each row's name is streamed into the expectation, so a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(db::MovedFields(c.column, c.move), c.fields) << c.name;
}

// The kana is three bytes, so long300 holds 300 characters in 900 bytes; a 256-character cut keeps
// 768 bytes, whereas a 256-byte cut would split the 86th character after one byte.
TEST(EditorRules, EditBarWritesWholeCharactersUpTo256AndNeverMoreThanTheColumnHolds) {
    const std::string kana = "\xE3\x81\x82"; // one character, three bytes
    std::string long300;
    for (int i = 0; i < 300; ++i)
        long300 += kana;
    const struct {
        const char* name;
        std::string text;
        // Taken as a count of characters: the row with 100 expects exactly 100 characters back.
        int stringSize;
        std::size_t characters;
    } cases[] = {
        {"short text unchanged", "abc", 300, 3},
        {"cut at 256 characters, not bytes", long300, 300, 256},
        {"cut at a column shorter than 256", long300, 100, 100},
        {"empty", "", 300, 0},
    };
    for (const auto& c : cases) {
        const std::string written = db::EditBarValue(c.text, c.stringSize);
        EXPECT_EQ(db::Utf8Length(written), c.characters) << c.name;
        // Checking that the result is a prefix of the input proves the cut only drops characters
        // from the end and never alters the ones it keeps.
        EXPECT_EQ(written, c.text.substr(0, written.size())) << c.name;
    }
}

// Each of the three fixed entries is refused with its own text id; an ordinary group such as 7
// gets 0, which means no refusal.
TEST(EditorRules, DeletionsOfTheFixedEntriesAreRefused) {
    EXPECT_EQ(db::DeleteGroupRefusal(db::RootEntry), app::text::RootGroupFixed);
    EXPECT_EQ(db::DeleteGroupRefusal(db::UnsubscribeGroupId), app::text::UnsubscribeGroupFixed);
    EXPECT_EQ(db::DeleteGroupRefusal(db::BouncedGroupId), app::text::BouncedGroupFixed);
    EXPECT_EQ(db::DeleteGroupRefusal(7), 0);
}

// Each input is an entry, a count of selected records and the filter flag, with -1 meaning no
// entry chosen. The five expected flags are compared as a whole struct. Turning the filter on is
// the one case that clears the fourth flag and sets the fifth.
TEST(EditorRules, MenuStateFollowsTheChosenEntrySelectionAndFilter) {
    const struct {
        const char* name;
        db::EditorMenuInput input;
        db::EditorMenuState state;
    } cases[] = {
        {"root, nothing selected", {db::RootEntry, 0, false}, {true, false, false, true, false}},
        {"root with a selection: records deletable, not from a group",
         {db::RootEntry, 3, false},
         {true, false, true, true, false}},
        {"a group with a selection", {5, 1, false}, {false, true, true, true, false}},
        {"unsubscribed: no add record",
         {db::UnsubscribeGroupId, 0, false},
         {false, false, false, true, false}},
        {"no entry chosen", {-1, 2, false}, {false, false, true, true, false}},
        {"filter on", {db::RootEntry, 0, true}, {true, false, false, false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::MenuStateFor(c.input), c.state) << c.name;
}

// The table expects .klb to be added unless the name already ends in .klb in any letter case.
// Another ending such as .txt is kept with .klb after it, and the dot inside v1.2 is not taken as
// an ending.
TEST(EditorRules, SavedDatabaseNamesEndInKlb) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/home/u/list", "/home/u/list.klb"},     {"/home/u/list.KLB", "/home/u/list.KLB"},
        {"/home/u/list.klb", "/home/u/list.klb"}, {"/home/u/list.txt", "/home/u/list.txt.klb"},
        {"/home/u/v1.2", "/home/u/v1.2.klb"},     {"/home/u/名簿", "/home/u/名簿.klb"},
    };
    // The path is compared through string(), so a non-ASCII name such as 名簿 must come back byte
    // for byte.
    for (const auto& c : cases)
        EXPECT_EQ(db::DatabaseSaveName(c.chosen).string(), c.saved) << c.chosen;
}
