/*
 * Checks conversion between formatted text runs and HTML in both directions. RichTextToHtml writes
 * runs as HTML against a base face, HtmlToRichText reads HTML back into runs, and SizeOfHeight and
 * HeightOfSize map between font sizes and heights. Round trips are checked on a page's text item
 * and on a linked button, along with the escaping of typed markup and of addresses.
 */
#include "html/RichText.h"

#include <gtest/gtest.h>

using namespace corvane::html;

namespace {

RichFormat Bold() {
    RichFormat format;
    format.bold = true;
    return format;
}

} // namespace

TEST(RichTextTest, RunsToHtml) {
    RichFormat red;
    red.color = 0xFF0000;
    RichFormat big;
    big.size = 5;
    big.face = "Meiryo";
    RichFormat linked;
    linked.link = "https://example.com/?a=1&b=2";
    linked.italic = true;
    RichFormat baseFace;
    baseFace.face = "Courier";
    struct Row {
        const char* name;
        std::vector<RichRun> runs;
        std::string html;
    };
    // A run's trailing newline writes no break, while a newline inside the text becomes <br>.
    // Adjacent runs with equal formats share one tag.
    const Row rows[] = {
        {"a bold second line, no trailing break",
         {{"first\n", {}}, {"second", Bold()}, {"\n", {}}},
         "first<br><b>second</b>"},
        {"colour in upper-case hex", {{"stop", red}}, "<font color=\"#FF0000\">stop</font>"},
        {"face and size, then plain",
         {{"Big", big}, {" small", {}}},
         "<font face=\"Meiryo\" size=\"5\">Big</font> small"},
        {"the base face writes no face", {{"x", baseFace}}, "x"},
        {"a link around italics, its address escaped",
         {{"here", linked}},
         "<a href=\"https://example.com/?a=1&amp;b=2\"><i>here</i></a>"},
        {"typed markup stays text", {{"a <b> & c", {}}}, "a &lt;b&gt; &amp; c"},
        {"runs of one format join", {{"a", Bold()}, {"b", Bold()}}, "<b>ab</b>"},
        {"empty", {}, ""},
    };
    // Courier is the base face, so a run whose face is Courier writes no face attribute.
    for (const Row& row : rows)
        EXPECT_EQ(RichTextToHtml(row.runs, "Courier"), row.html) << row.name;
}

TEST(RichTextTest, HtmlToRunsAndBack) {
    const std::string html = "Dear <b>[[Name]]</b>,<br><font face=\"Meiryo\" size=\"5\" color=\"#00FF00\">"
                             "green <i>and italic</i></font> <a href=\"http://x.jp/\">link</a> &amp; &lt;3";
    // The surrounding tab and CRLF produce no run, so the first run starts at "Dear ".
    const std::vector<RichRun> runs = HtmlToRichText("\t" + html + "\r\n");
    ASSERT_GE(runs.size(), 6u);
    EXPECT_EQ(runs[0], (RichRun{"Dear ", {}}));
    EXPECT_EQ(runs[1], (RichRun{"[[Name]]", Bold()}));
    EXPECT_EQ(runs[2].text, ",\n");
    EXPECT_EQ(runs[3].format.face, "Meiryo");
    EXPECT_EQ(runs[3].format.size, 5);
    EXPECT_EQ(runs[3].format.color, 0x00FF00u);
    EXPECT_TRUE(runs[4].format.italic);
    // The italic run inherits the face of the font around it, so it is written back under a font
    // tag of its own.
    EXPECT_EQ(runs[4].format.face, "Meiryo");
    EXPECT_EQ(runs.back().text, " & <3");
    // Written again, the page's text item comes back as it was.
    EXPECT_EQ(RichTextToHtml(runs, "Courier"),
              "Dear <b>[[Name]]</b>,<br><font face=\"Meiryo\" size=\"5\" color=\"#00FF00\">green </font>"
              "<font face=\"Meiryo\" size=\"5\" color=\"#00FF00\"><i>and italic</i></font> "
              "<a href=\"http://x.jp/\">link</a> &amp; &lt;3");

    // A coloured link keeps its colour: the link goes around the font, as in the shipped button.
    const std::string button = "<a href=\"https://www.example.com/\"><font color=\"#FFFFFF\"><b>See what is "
                               "new</b></font></a>";
    std::vector<RichRun> retyped = HtmlToRichText(button);
    // Only the text changes, so the rewritten HTML shows the nesting the parser kept: the link
    // outside the font, and the bold inside.
    retyped[0].text = "Shop now";
    EXPECT_EQ(RichTextToHtml(retyped, "Courier"),
              "<a href=\"https://www.example.com/\"><font color=\"#FFFFFF\"><b>Shop now</b></font></a>");

    // An address with "&amp;" is read as the browser reads it, so that writing it again keeps it.
    const std::string shop = "<a href=\"shop.cgi?id=1&amp;ref=mail\">shop</a>";
    // The entity is decoded in the stored link and encoded again on writing, which gives back the
    // same attribute.
    EXPECT_EQ(HtmlToRichText(shop)[0].format.link, "shop.cgi?id=1&ref=mail");
    EXPECT_EQ(RichTextToHtml(HtmlToRichText(shop), "Courier"), shop);
    EXPECT_EQ(HtmlToRichText("<font face='A&amp;B'>x</font>")[0].format.face, "A&B");

    // A signed size is read as relative, so +2 gives 5.
    EXPECT_EQ(HtmlToRichText("<font size=+2>up</font>")[0].format.size, 5);
    EXPECT_EQ(HtmlToRichText("a < b")[0].text, "a < b");
    EXPECT_EQ(HtmlToRichText("</b></font>x")[0], (RichRun{"x", {}})); // stray closes change nothing
    // Height 280 with 240 gives size 5, height 40 gives size 1, and size 1 gives back height 200.
    EXPECT_EQ(SizeOfHeight(240 + 40, 240), 5);
    EXPECT_EQ(SizeOfHeight(40, 240), 1);
    EXPECT_EQ(HeightOfSize(1, 240), 200);
}
