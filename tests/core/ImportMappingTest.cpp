// The arrangement of imported rows: column choice, layouts, header, cut to the string size, record limit.
#include "db/ImportMapping.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane::db;

namespace {

// Captions cap1, cap2, … let a test see which caption a field kept.
std::array<std::string, CaptionCount> defaultCaptions() {
    std::array<std::string, CaptionCount> c;
    for (int i = 0; i < CaptionCount; ++i)
        c[static_cast<size_t>(i)] = "cap" + std::to_string(i + 1);
    return c;
}

// Returns width flags, all false except the listed column indices.
std::vector<bool> ticks(std::initializer_list<int> columns, int width) {
    std::vector<bool> t(static_cast<size_t>(width), false);
    for (int c : columns)
        t[static_cast<size_t>(c)] = true;
    return t;
}

} // namespace

// No ticks gives None, and 1 to 20 ticks give Ok. The 25-column vectors show that the limit counts
// ticks, not columns: 20 of 25 pass and 21 are too many.
TEST(ImportMappingTest, ColumnChoiceAllowsOneToTwentyTicks) {
    EXPECT_EQ(CheckColumnChoice(ticks({}, 5)), ColumnChoice::None);
    EXPECT_EQ(CheckColumnChoice(ticks({2}, 5)), ColumnChoice::Ok);
    std::vector<bool> twenty(25, false), twentyOne(25, false);
    std::fill_n(twenty.begin(), 20, true);
    std::fill_n(twentyOne.begin(), 21, true);
    EXPECT_EQ(CheckColumnChoice(twenty), ColumnChoice::Ok);
    EXPECT_EQ(CheckColumnChoice(twentyOne), ColumnChoice::TooMany);
}

// layout[f] is the column that fills field f+1, or -1 when none does. In the second case, column 1
// keeps field 2. Columns 22 and 24 lie past the 20 fields, so they take the free fields 1 and 3 in
// their order.
TEST(ImportMappingTest, LayoutsPlaceEveryChosenColumn) {
    struct Case {
        const char* name;
        ImportLayout layout;
        std::vector<int> firstFields; // expected entries for fields 1..n
    };
    const Case cases[] = {
        {"ticked columns keep their place", LayoutFromTicks(ticks({0, 2}, 4)), {0, -1, 2, -1}},
        {"columns past the 20th fill free fields", LayoutFromTicks(ticks({1, 22, 24}, 25)), {22, 1, 24, -1}},
        {"a column list is taken in its order", LayoutFromColumns({3, 0}), {3, 0, -1}},
    };
    for (const auto& c : cases) {
        for (size_t f = 0; f < c.firstFields.size(); ++f)
            EXPECT_EQ(c.layout[f], c.firstFields[f]) << c.name << ", field " << f + 1;
    }
}

TEST(ImportMappingTest, HeaderTrimmingAndLimit) {
    auto captions = defaultCaptions();
    ImportRows table = {{"Mail", "Name", "Skipped"},
                        {"a@x.jp", "山田太郎です", "zzz"},
                        {"b@x.jp", "short"},
                        {"c@x.jp", "", "", "extra"}};
    // Names as header, fields 1 and 2 from columns 0 and 1, four characters allowed.
    PreparedImport p = PrepareImport(table, LayoutFromColumns({0, 1}), true, captions, 4, 0);
    EXPECT_EQ(p.header[0], "Mail");
    EXPECT_EQ(p.header[1], "Name");
    EXPECT_EQ(p.header[2], "cap3") << "a field without a column keeps its caption";
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.cell(0, 2), "山田太郎") << "cut by characters, not bytes";
    EXPECT_EQ(p.cell(0, 1), "a@x.") << "the address is cut too";
    EXPECT_EQ(p.cell(1, 2), "shor");
    EXPECT_EQ(p.cell(2, 2), "");
    EXPECT_EQ(p.cell(2, 3), "") << "unmapped column";
    EXPECT_EQ(p.trimmedFields, (std::vector<int>{1, 2}));
    EXPECT_EQ(TrimmedFieldsMessage(p), "The excess text will be trimmed from the field data:\nMail\nName");
    EXPECT_FALSE(p.limitReached);

    // Without the header flag the first row is data and the header shows the captions.
    PreparedImport noHeader = PrepareImport(table, LayoutFromColumns({0}), false, captions, 100, 0);
    EXPECT_EQ(noHeader.rows.size(), 4u);
    EXPECT_EQ(noHeader.header[0], "cap1");
    EXPECT_TRUE(noHeader.trimmedFields.empty());

    // Moving a column moves its header and its trimmed mark.
    SwapImportFields(p, 1, 3);
    EXPECT_EQ(p.cell(0, 3), "a@x.");
    EXPECT_EQ(p.header[2], "Mail");
    EXPECT_EQ(p.trimmedFields, (std::vector<int>{2, 3}));
}

// The rows kept are those that fit between the record count and the limit, never fewer than 0. For
// room for two, 5 − 3 leaves 2 of the 4 rows, and limitReached is set. With a header, 3 data rows
// fit exactly in 5 − 2, so the limit is not reached. With 7 records against a limit of 5, nothing
// is kept.
TEST(ImportMappingTest, RecordLimitKeepsOnlyWhatFits) {
    ImportRows four = {{"1"}, {"2"}, {"3"}, {"4"}};
    struct Case {
        const char* name;
        std::int64_t inDatabase, limit;
        bool header;
        size_t kept;
        bool reached;
    };
    const Case cases[] = {
        {"room for all", 0, 4, false, 4, false},
        {"room for two", 3, 5, false, 2, true},
        {"the name row does not count", 2, 5, true, 3, false},
        {"full database", 7, 5, false, 0, true},
        {"the view's million", MaxViewRecords - 1, MaxViewRecords, false, 1, true},
    };
    for (const auto& c : cases) {
        PreparedImport p = PrepareImport(four, LayoutFromColumns({0}), c.header, defaultCaptions(), 100,
                                         c.inDatabase, c.limit);
        EXPECT_EQ(p.rows.size(), c.kept) << c.name;
        EXPECT_EQ(p.limitReached, c.reached) << c.name;
    }
    PreparedImport byDefault =
        PrepareImport(four, LayoutFromColumns({0}), false, defaultCaptions(), 100, MaxViewRecords - 1);
    EXPECT_EQ(byDefault.rows.size(), 1u) << "the default limit is the view's million records";
}
