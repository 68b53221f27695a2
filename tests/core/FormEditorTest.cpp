/*
 * Drives FormEditor over one page that holds five marked items of all four kinds. The tests check
 * stepping, applying values and the kept file list against the rewritten page. The editor holds
 * the page and its file list: show picks the current item, step describes it, and each apply call
 * rewrites that item in the page. applyPicture returns the file the change frees, if any. Further
 * tests cover text applied unchanged, a picture named by two items or in other ways, and whether
 * an item takes a picture.
 */
#include "html/FormEditor.h"

#include <gtest/gtest.h>

using namespace corvane::html;

namespace {

// The items in order are a background colour, a sized picture, a text with markup and a
// placeholder, a background picture, and a picture without sizes.
const std::string Page =
    "<body><!bgcolor=\"Page colour\"><table bgcolor=\"#ffffff\"><!bgcolor-end>"
    "<!image=\"Top picture\"><img src=\"top.jpg\" width=\"200\" height=\"150\"><!image-end>"
    "<!string=\"Greeting\">Dear <b>[[Name]]</b>,<br><span class=\"x\">hello</span><!string-end>"
    "<!back=\"Paper\"><td background=\"paper.gif\"><!back-end>"
    "<!image=\"Logo\"><img src=\"logo.png\"><!image-end></body>";

} // namespace

TEST(FormEditorTest, WalksTheStepsAndRewritesThePage) {
    FormEditor editor(Page, {"index.html", "top.jpg", "paper.gif", "logo.png"});
    ASSERT_EQ(editor.count(), 5);
    // The first step is a colour and has no picture, so the frame is 260 by 195.
    EXPECT_EQ(editor.frame(), (FrameSize{260, 195}));

    EditorStep step = editor.step();
    EXPECT_EQ(step.caption, "Page colour");
    EXPECT_EQ(step.colour, 0xFFFFFFu);
    EXPECT_FALSE(step.canGoBack);
    // The colour goes into the page as upper-case hex, as the final page shows.
    editor.applyColour(0xFF0000);

    editor.show(1);
    step = editor.step();
    EXPECT_EQ(step.oldValue, "top.jpg");
    EXPECT_EQ(editor.frame(), (FrameSize{200, 150}));
    // A local path enters the page as its bare file name. The replaced top.jpg, which no other
    // item names, is returned as freed.
    EXPECT_EQ(editor.applyPicture("/home/u/Pictures/20261214090507.jpg"), "top.jpg");

    editor.show(2);
    step = editor.step();
    ASSERT_EQ(step.kind, ItemKind::Text);
    editor.applyText(step.text, "Courier"); // untouched: the page keeps its own markup
    std::vector<RichRun> runs = step.text;
    runs.push_back({"\nBye", {}});
    // With a run added, the text is rewritten from the runs. The line break becomes br, the bold
    // placeholder stays, and the span around hello is dropped.
    editor.applyText(runs, "Courier");

    editor.show(3);
    EXPECT_EQ(editor.step().oldValue, "paper.gif");
    EXPECT_EQ(editor.applyPicture("https://example.com/paper.png"), "paper.gif");

    editor.show(4);
    EXPECT_EQ(editor.frame(), (FrameSize{200, 150})); // a picture without sizes keeps the last frame
    EXPECT_TRUE(editor.step().last);
    EXPECT_EQ(editor.applyPicture("logo.png"), std::nullopt); // the same picture: nothing to do

    EXPECT_EQ(
        editor.page(),
        "<body><!bgcolor=\"Page colour\"><table bgcolor=\"#FF0000\"><!bgcolor-end>"
        "<!image=\"Top picture\"><img src=\"20261214090507.jpg\" width=\"200\" height=\"150\"><!image-end>"
        "<!string=\"Greeting\">Dear <b>[[Name]]</b>,<br>hello<br>Bye<!string-end>"
        "<!back=\"Paper\"><td background=\"https://example.com/paper.png\"><!back-end>"
        "<!image=\"Logo\"><img src=\"logo.png\"><!image-end></body>");
    // The list lost both replaced files, kept the untouched logo and gained only the local
    // picture. The address added no file.
    EXPECT_EQ(editor.files(), (std::vector<std::string>{"index.html", "logo.png", "20261214090507.jpg"}));
}

TEST(FormEditorTest, AnUntouchedTextKeepsItsMarkup) {
    FormEditor editor(Page, {});
    editor.show(2);
    editor.applyText(editor.step().text, "Courier");
    EXPECT_EQ(editor.page(), Page);
}

TEST(FormEditorTest, APictureShownTwiceStaysForTheOtherItem) {
    const std::string page = "<!image=\"A\"><img src=\"dot.gif\"><!image-end>"
                             "<!image=\"B\"><img src=\"dot.gif\"><!image-end>";
    FormEditor editor(page, {"index.html", "dot.gif"});
    // Item B still shows dot.gif, so nothing is freed even though new.jpg joins the list.
    EXPECT_EQ(editor.applyPicture("/tmp/new.jpg"), std::nullopt);
    EXPECT_EQ(editor.files(), (std::vector<std::string>{"index.html", "dot.gif", "new.jpg"}));
    EXPECT_TRUE(editor.refersTo("dot.gif"));
    editor.show(1);
    EXPECT_EQ(editor.applyPicture("/tmp/other.jpg"), "dot.gif"); // now no item shows it
    EXPECT_EQ(editor.files(), (std::vector<std::string>{"index.html", "new.jpg", "other.jpg"}));

    // Named in other ways the file stays too; a longer name that ends in the same letters does not count.
    for (const char* other :
         {"<td style=\"background:url(bg.gif)\">", "<img src='bg.gif'>", "<td background=bg.gif>"}) {
        FormEditor shared(std::string("<!back=\"B\"><td background=\"bg.gif\"><!back-end>") + other,
                          {"index.html", "bg.gif"});
        EXPECT_EQ(shared.applyPicture("https://example.com/b.png"), std::nullopt) << other;
    }
    FormEditor alone("<!back=\"B\"><td background=\"bg.gif\"><!back-end><img src=\"big-bg.gif\">",
                     {"index.html", "bg.gif"});
    EXPECT_EQ(alone.applyPicture("https://example.com/b.png"), "bg.gif");
    // takesPicture needs a src in the item's img tag; the attribute name may be in capitals and
    // the value unquoted.
    EXPECT_FALSE(FormEditor("<!image=\"A\"><img border=0><!image-end>", {}).takesPicture());
    EXPECT_TRUE(FormEditor("<!image=\"A\"><IMG SRC=x.gif><!image-end>", {}).takesPicture());
}
