/*
 * Tests the mail merge, which replaces double-bracket tags with record fields, the date and
 * automatic texts. An automatic text can depend on a field's value. MergeFieldTable maps 1-based
 * positions to tags and captions: 1 to 20 are fields, 21 the date, and 22 to 24 the three
 * automatic texts. MergeRecordSet stores records as an id, a result and field texts. MailMerge
 * combines a table, a record set, automatic texts, a date format with its code page, and a clock,
 * and gives merged text, merged HTML or single values for a record index.
 */
#include "mail/AutomaticText.h"
#include "merge/MailMerge.h"
#include "merge/MergeFieldTable.h"
#include "merge/MergeRecordSet.h"
#include "merge/TextCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane::merge;
using corvane::mail::AutomaticText;
using corvane::mail::AutomaticTexts;

namespace {

// Sets 09:00 on the given day. tm_wday is fixed at 2 whatever the date; that matches 5 March 2024,
// the date the format tests use, so "%#A" there gives Tuesday.
std::tm FixedDate(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 9;
    t.tm_wday = 2;
    return t;
}

// A clock that always returns 5 March 2024, so merged dates do not depend on when the test runs.
LocalTimeSource FixedClock() {
    return [] { return FixedDate(2024, 3, 5); };
}

// Fills the first four slots of FieldTexts, where index 0 is the mail address and 1 the name. The
// other slots keep their default-constructed value, which RecordSet reads back as "".
MergeRecordSet::FieldTexts Fields(std::string address, std::string name, std::string field3 = {},
                                  std::string field4 = {}) {
    MergeRecordSet::FieldTexts f;
    f[0] = std::move(address);
    f[1] = std::move(name);
    f[2] = std::move(field3);
    f[3] = std::move(field4);
    return f;
}

// Builds an automatic text that appears only when the named field meets condition kind against
// compareText. kind is a plain int so a test can also pass a value outside the known kinds.
AutomaticText Conditional(std::string text, std::string field, int kind, std::string compare) {
    AutomaticText t;
    t.text = std::move(text);
    t.conditional = true;
    t.fieldName = std::move(field);
    t.condition = kind;
    t.compareText = std::move(compare);
    return t;
}

} // namespace

// In the default table, positions 1 to 24 have tags, while 0 and 25 give "". The caption lookup
// ignores case, including letters beyond ASCII, needs a whole match, and gives 0 when nothing
// matches. For duplicate captions it returns the first one (8, not 10), and it never finds
// positions 21 to 24. HasMergeTag, by contrast, finds only exact, case-sensitive tags anywhere in
// a text.
TEST(MergeTest, FieldTableTagsAndCaptions) {
    const MergeFieldTable defaults;
    EXPECT_EQ(defaults.Tag(1), "[[Mail Address]]");
    EXPECT_EQ(defaults.Tag(2), "[[Name]]");
    EXPECT_EQ(defaults.Tag(20), "[[field20]]");
    EXPECT_EQ(defaults.Tag(21), "[[Date]]");
    EXPECT_EQ(defaults.Tag(24), "[[Text 3]]");
    EXPECT_EQ(defaults.Tag(0), "");
    EXPECT_EQ(defaults.Tag(25), "");

    Captions captions;
    // captions is 0-based while positions are 1-based, so captions[4] is position 5, captions[7]
    // position 8, and captions[21] position 22, the first automatic text.
    for (int p = 1; p <= PositionCount; ++p)
        captions[static_cast<size_t>(p - 1)] = "c" + std::to_string(p);
    captions[4] = "\xc3\x89"
                  "cole"; // École
    captions[7] = "Name";
    captions[9] = "name";   // a later duplicate: the first one wins
    captions[21] = "Name2"; // an automatic text's caption is not a field caption
    const MergeFieldTable table(captions);
    EXPECT_EQ(table.FieldPositionByCaption("NAME"), 8);
    EXPECT_EQ(table.FieldPositionByCaption("\xc3\xa9"
                                           "COLE"),
              5);
    EXPECT_EQ(table.FieldPositionByCaption("Name2"), 0);
    // "c21" sits at index 20, which is position 21, the date, so it matches no field.
    EXPECT_EQ(table.FieldPositionByCaption("c21"), 0); // the date position is no field
    EXPECT_EQ(table.FieldPositionByCaption("Nam"), 0);

    EXPECT_TRUE(defaults.HasMergeTag("[[Mail Address]]"));
    EXPECT_TRUE(defaults.HasMergeTag("x [[Text 3]] y"));
    EXPECT_FALSE(defaults.HasMergeTag("bob@example.com"));
    EXPECT_FALSE(defaults.HasMergeTag("[[mail address]]"));
    EXPECT_FALSE(defaults.HasMergeTag("[[ Name]]"));
    EXPECT_FALSE(defaults.HasMergeTag(""));
}

// LowerUtf8 lowers multi-byte letters as well as ASCII ones, and bytes that form no valid UTF-8
// sequence pass through unchanged. EqualsNoCase compares two texts under the same folding.
TEST(MergeTest, LowerUtf8) {
    EXPECT_EQ(LowerUtf8("ABC \xc3\x89\xce\x91\xd0\x96\xef\xbc\xa1"),
              "abc \xc3\xa9\xce\xb1\xd0\xb6\xef\xbd\x81");
    EXPECT_EQ(LowerUtf8("A\xff"
                        "B\xe6"),
              "a\xff"
              "b\xe6"); // malformed bytes kept
    EXPECT_TRUE(EqualsNoCase("\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89"));
}

// Each row is merged both as text and as HTML with one expectation, since no value here holds a
// character HTML escapes. The results match replacing one position after another in ascending
// order. So [[Name]] becomes "[[field3]]!" and field3's turn then gives "three!", while a value
// holding an earlier or its own tag keeps it, and pieces around a value never form a new tag.
TEST(MergeTest, MergeTextCases) {
    Captions captions = MergeFieldTable().AllCaptions();
    struct Row {
        const char* name;
        MergeRecordSet::FieldTexts fields;
        std::string text;
        std::string expected;
    };
    const Row rows[] = {
        {"tags are case-sensitive", Fields("a@x", "Alice"), "Dear [[Name]], [[name]]",
         "Dear Alice, [[name]]"},
        {"unknown caption stays", Fields("a@x", "Alice"), "Hi [[Nmae]] [[Name ]]", "Hi [[Nmae]] [[Name ]]"},
        {"empty field removes the tag", Fields("a@x", ""), "<[[Name]]>", "<>"},
        {"same tag three times", Fields("a@x", "Al"), "[[Name]][[Name]] and [[Name]]", "AlAl and Al"},
        {"later tag inside a value is merged", Fields("a@x", "[[field3]]!", "three"), "[[Name]]", "three!"},
        {"earlier tag inside a value stays", Fields("a@x", "Al", "[[Name]]"), "[[field3]]", "[[Name]]"},
        {"own tag inside a value stays", Fields("a@x", "x[[Name]]y"), "[[Name]]-[[Name]]",
         "x[[Name]]y-x[[Name]]y"},
        {"tag pieces around a value do not join", Fields("a@x", "["), "[[[Name]]Name]]", "[[Name]]"},
        {"no tags", Fields("a@x", "Al"), "plain [ text ]]", "plain [ text ]]"},
        {"every field position", Fields("a@x", "N", "3", "4"),
         "[[Mail Address]]|[[Name]]|[[field3]]|[[field4]]", "a@x|N|3|4"},
    };
    for (const Row& row : rows) {
        MergeRecordSet records;
        // The record gets id 7 and result 0, but the merge addresses it by index 0, its place in
        // the set, not by its id.
        records.Add(7, 0, row.fields);
        const MailMerge merge(MergeFieldTable(captions), records, {}, {}, FixedClock());
        EXPECT_EQ(merge.MergeText(row.text, 0), row.expected) << row.name;
        EXPECT_EQ(merge.MergeHtml(row.text, 0), row.expected) << row.name;
    }
}

// In HTML, a merged field value and an automatic text are both escaped, in an attribute as in
// text: <, >, the double quote, & and the apostrophe become entities, and an existing entity is
// escaped again. The plain-text merge leaves the same values as they are, and text beyond ASCII
// passes through both unchanged.
TEST(MergeTest, ValuesMergedIntoHtmlAreTextAndTheOtherTextsTakeThemAsTheyAre) {
    struct Row {
        const char* name;
        std::string value;
        std::string html; // the value as the page receives it
    };
    const Row rows[] = {
        {"address in angle brackets", "Evil <evil@example.org>", "Evil &lt;evil@example.org&gt;"},
        {"markup and a link", "<a href=\"https://x.test/\">win</a>",
         "&lt;a href=&quot;https://x.test/&quot;&gt;win&lt;/a&gt;"},
        {"ampersand, entity and apostrophe", "Smith & Sons &amp; O'Neil",
         "Smith &amp; Sons &amp;amp; O&#39;Neil"},
        {"text beyond ASCII passes", "Zo\u00eb \u5c71\u7530", "Zo\u00eb \u5c71\u7530"},
    };
    for (const Row& row : rows) {
        MergeRecordSet records;
        records.Add(1, 0, Fields("a@x", row.value));
        AutomaticTexts texts = corvane::mail::NewAutomaticTexts();
        texts[0].text = row.value;
        const MailMerge merge(MergeFieldTable(), records, texts, {}, FixedClock());
        const std::string page = "<p title=\"[[Name]]\">[[Name]]|[[Text 1]]</p>";
        EXPECT_EQ(merge.MergeHtml(page, 0),
                  "<p title=\"" + row.html + "\">" + row.html + "|" + row.html + "</p>")
            << row.name;
        EXPECT_EQ(merge.MergeText("[[Name]]|[[Text 1]]", 0), row.value + "|" + row.value) << row.name;
    }
}

// The clock moves one day per call, which shows how often each merge reads it. The text merge
// reads it twice for two Date tags (1 and 2 March), and the HTML merge reads it once for both (3
// March). With an empty record set every tag is removed, even the date and an unconditional text,
// leaving the three blanks between the four tags.
TEST(MergeTest, MergeHtmlTakesOneValuePerPositionAndEmptySetRemovesTags) {
    int calls = 0;
    LocalTimeSource ticking = [&calls] { return FixedDate(2024, 3, 1 + calls++); };
    MergeRecordSet records;
    records.Add(1, 0, Fields("a@x", "Al"));
    const MailMerge merge(MergeFieldTable(), records, {}, {}, ticking);
    // The text merge reads the clock for every tag, the HTML merge once per position.
    EXPECT_EQ(merge.MergeText("[[Date]] [[Date]]", 0), "2024-03-01 2024-03-02");
    EXPECT_EQ(merge.MergeHtml("<p>[[Date]]</p><p>[[Date]]</p>", 0), "<p>2024-03-03</p><p>2024-03-03</p>");

    const MergeRecordSet none;
    AutomaticTexts texts = corvane::mail::NewAutomaticTexts();
    texts[0].text = "always";
    const MailMerge empty(MergeFieldTable(), none, texts, {}, FixedClock());
    EXPECT_EQ(empty.MergeText("[[Name]] [[Date]] [[Text 1]] [[Name]]", 0), "   ");
    EXPECT_EQ(empty.MergeHtml("[[Name]] [[Date]] [[Text 1]] [[Name]]", 0), "   ");
    EXPECT_EQ(empty.FieldValue(2, 0), "");
    // FieldValue gives "" rather than failing for a record index past the set and for positions 0
    // and 25, outside 1 to 24.
    EXPECT_EQ(merge.FieldValue(2, 5), ""); // an index outside the set reads as empty fields
    EXPECT_EQ(merge.FieldValue(0, 0), "");
    EXPECT_EQ(merge.FieldValue(25, 0), "");
}

// The three records differ in field3's case, blanks and surrounding text. Each row is placed in
// every automatic-text slot in turn and checked for every record, through FieldValue and through a
// merge. Equals ignores case but not a trailing blank, so "abc " fails it. A cleared conditional
// flag shows the text whatever its condition. A caption matching no field, the date caption or an
// unknown kind makes the text empty, even for "does not contain".
TEST(MergeTest, AutomaticTexts) {
    MergeRecordSet records;
    records.Add(1, 0, Fields("a@x", "Alice", "xxABCxx"));
    records.Add(2, 0, Fields("b@x", "Bob", "ABC"));
    records.Add(3, 0, Fields("c@x", "Carol", "abc "));
    const int Kind0 = AutomaticText::Match, Kind1 = AutomaticText::Include,
              Kind2 = AutomaticText::DontInclude;
    struct Row {
        const char* name;
        AutomaticText entry;
        std::vector<std::string> expected; // per record
    };
    AutomaticText plain;
    plain.text = "for all";
    AutomaticText offButSet = Conditional("off", "field3", Kind0, "nothing");
    offButSet.conditional = false;
    const Row rows[] = {
        {"unconditional", plain, {"for all", "for all", "for all"}},
        {"condition switched off", offButSet, {"off", "off", "off"}},
        {"equals ignores case, not blanks", Conditional("eq", "field3", Kind0, "abc"), {"", "eq", ""}},
        {"contains ignores case", Conditional("in", "field3", Kind1, "abc"), {"in", "in", "in"}},
        {"does not contain", Conditional("out", "field3", Kind2, "xx"), {"", "out", "out"}},
        {"caption found without regard to case", Conditional("al", "NAME", Kind1, "AL"), {"al", "", ""}},
        {"caption matches no field", Conditional("t", "Nosuch", Kind2, "zzz"), {"", "", ""}},
        {"the date caption is no field", Conditional("t", "Date", Kind2, "zzz"), {"", "", ""}},
        {"unknown kind is false", Conditional("k", "field3", 3, ""), {"", "", ""}},
    };
    for (const Row& row : rows) {
        for (int position = 22; position <= 24; ++position) {
            AutomaticTexts texts = corvane::mail::NewAutomaticTexts();
            // Position p fills slot p - 22, so position 22 is slot 0 and the tag [[Text 1]].
            texts[static_cast<size_t>(position - 22)] = row.entry;
            const MailMerge merge(MergeFieldTable(), records, texts, {}, FixedClock());
            for (size_t r = 0; r < 3; ++r) {
                EXPECT_EQ(merge.FieldValue(position, r), row.expected[r]) << row.name << " record " << r;
                EXPECT_EQ(merge.MergeText("[[Text " + std::to_string(position - 21) + "]]", r),
                          row.expected[r])
                    << row.name;
            }
        }
    }
    // Fewer entries than positions: the missing ones are empty.
    const std::vector<AutomaticText> one{plain};
    // With a single entry, only Text 1 has a value; Text 2 and Text 3 read as empty instead of
    // failing.
    const MailMerge merge(MergeFieldTable(), records, one, {}, FixedClock());
    EXPECT_EQ(merge.MergeText("[[Text 1]]/[[Text 2]]/[[Text 3]]", 0), "for all//");
}

// An empty format falls back to year-month-day joined by dashes. A '#' after '%' drops leading
// zeros from numbers and leaves a weekday name as it is. "%%" gives a literal percent, so the "#d"
// after it stays text. A result over 500 characters is not cut short.
TEST(MergeTest, DateFormats) {
    const std::tm date = FixedDate(2024, 3, 5);
    struct Row {
        const char* name;
        std::string format;
        std::string expected;
    };
    const Row rows[] = {
        {"empty", "", "2024-03-05"},
        {"list entry with #", "%#d/%#m/%Y", "5/3/2024"},
        {"list entry dotted", "%d.%m.%y", "05.03.24"},
        {"# on a name", "%#A", "Tuesday"},
        {"escaped percent", "%%#d %d", "%#d 05"},
        {"literal text only", "Today", "Today"},
        {"long result", std::string(500, 'x') + "%Y", std::string(500, 'x') + "2024"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FormatMergeDate(row.format, date), row.expected) << row.name;

    // The format passes through the mail code page, as it does when the mail is sent.
    const std::string japanese = "%Y\xe5\xb9\xb4%m\xe6\x9c\x88"; // %Y年%m月
    MergeRecordSet records;
    records.Add(1, 0, Fields("a@x", "Al"));
    // The format passes through the given code page before use. With 932 the non-ASCII characters
    // come back unchanged. With 1252 each one, which that page cannot hold, turns into "?".
    const MailMerge jp(MergeFieldTable(), records, {}, {japanese, 932}, FixedClock());
    EXPECT_EQ(jp.FieldValue(21, 0), "2024\xe5\xb9\xb4"
                                    "03\xe6\x9c\x88");
    const MailMerge latin(MergeFieldTable(), records, {}, {japanese, 1252}, FixedClock());
    EXPECT_EQ(latin.MergeText("[[Date]]", 0), "2024?03?");
}

// The set holds one value of 3 << 20 = 3,145,728 bytes, larger than a text block, plus 50,000
// small records. A result of 300 reads back as 255. Field positions here are 1-based, with 1 the
// address, unlike the 0-based FieldTexts index. Positions 0 and 21, or an index past the end, read
// as "", and Id past the end gives -1.
TEST(MergeTest, RecordSet) {
    MergeRecordSet set;
    EXPECT_TRUE(set.Empty());
    const std::string big(3u << 20, 'b'); // larger than a text block
    MergeRecordSet::FieldTexts last;
    for (int i = 0; i < 20; ++i)
        last[static_cast<size_t>(i)] = "f" + std::to_string(i + 1);
    set.Add(10, 1, Fields("a@x", "", "", "four"));
    set.Add(11, 2, Fields("b@x", big));
    set.Add(12, 300, last);
    for (int i = 0; i < 50000; ++i)
        set.Add(100 + i, 0, Fields("r" + std::to_string(i) + "@x", "n"));

    ASSERT_EQ(set.Count(), 50003u);
    EXPECT_EQ(set.Id(0), 10);
    EXPECT_EQ(set.Result(1), 2);
    EXPECT_EQ(set.Result(2), 255);
    EXPECT_EQ(set.Field(0, 1), "a@x");
    EXPECT_EQ(set.Field(0, 2), "");
    EXPECT_EQ(set.Field(0, 4), "four");
    EXPECT_EQ(set.Field(0, 20), "");
    EXPECT_EQ(set.Field(1, 2), big);
    for (int p = 1; p <= 20; ++p)
        EXPECT_EQ(set.Field(2, p), "f" + std::to_string(p));
    EXPECT_EQ(set.Field(50002, 1), "r49999@x");
    // Ids were 100 + i, so the last record (i = 49999) has id 50099 and sits at index 50002, after
    // the first three.
    EXPECT_EQ(set.Id(50002), 50099);
    EXPECT_EQ(set.Field(50003, 1), "");
    EXPECT_EQ(set.Field(0, 0), "");
    EXPECT_EQ(set.Field(0, 21), "");
    EXPECT_EQ(set.Id(50003), -1);

    set.Clear();
    EXPECT_EQ(set.Count(), 0u);
}
