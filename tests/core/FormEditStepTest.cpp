/*
 * Checks the free helpers behind one step of the template form. They read and replace the value
 * that follows an attribute prefix, read picture frames and colours from tags, keep the folder's
 * file list right when a picture changes, and choose the names a chosen or copied picture may
 * take. Each check passes a literal page fragment or path and compares the returned string,
 * optional or struct. Any change to how these helpers handle quotes, letter case, size limits or
 * unsafe names shows up here.
 */
#include "html/FormEditStep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace corvane::html;

TEST(FormEditStepTest, ValuesOfTheItems) {
    // The prefix is matched exactly as given. The frame reader still finds WIDTH in capitals and a
    // bare, unquoted height.
    const std::string image = "<img src=\"photo.jpg\" WIDTH=\"200\" height=150 alt=\"x\">";
    EXPECT_EQ(QuotedValueAfter(image, "<img src="), "photo.jpg");
    EXPECT_EQ(PictureFrame(image), (FrameSize{200, 150}));
    // Both sizes must be present; a width alone gives no frame.
    EXPECT_EQ(PictureFrame("<img src=\"a.gif\" width=\"80\">"), std::nullopt); // the frame stays as it was
    // A width inside a style value is not taken for the width attribute.
    EXPECT_EQ(PictureFrame("<img style=\"max-width:90px\" src=\"a.gif\">"), std::nullopt);
    // Only the value between the quotes is swapped. The quotes and every other attribute keep
    // their own spelling and case.
    EXPECT_EQ(ReplaceQuotedValueAfter(image, "<img src=", "new.jpg"),
              "<img src=\"new.jpg\" WIDTH=\"200\" height=150 alt=\"x\">");

    const std::string back = "<td background=\"paper.gif\">";
    EXPECT_EQ(QuotedValueAfter(back, "background="), "paper.gif");
    EXPECT_EQ(ReplaceQuotedValueAfter(back, "background=", "http://x.jp/b.png"),
              "<td background=\"http://x.jp/b.png\">");

    // Only a hex colour is read: "#ff0000" gives 0xFF0000, while a colour name gives no value at
    // all.
    EXPECT_EQ(BackgroundColour("<body bgcolor=\"#ff0000\">"), 0xFF0000u);
    EXPECT_EQ(BackgroundColour("<body bgcolor=\"red\">"), std::nullopt);
    // ColourText writes upper-case hex after a hash, so a colour written back loses the page's
    // lower-case spelling, as the next check shows.
    EXPECT_EQ(ColourText(0xFF0000), "#FF0000");
    EXPECT_EQ(ReplaceQuotedValueAfter("<body bgcolor=\"#ff0000\">", "bgcolor=", ColourText(0x00A0FF)),
              "<body bgcolor=\"#00A0FF\">");

    // Single quotes close on a single quote, a bare value at a blank or the tag's end; a frame is bounded.
    EXPECT_EQ(ReplaceQuotedValueAfter("<img src='top.gif' width=\"200\">", "<img src=", "new.jpg"),
              "<img src='new.jpg' width=\"200\">");
    // A bare value ends before the tag's closing bracket, so the bracket survives the replacement.
    EXPECT_EQ(ReplaceQuotedValueAfter("<td background=paper.gif>", "background=", "b.png"),
              "<td background=b.png>");
    EXPECT_EQ(QuotedValueAfter("<img src=top.gif width=2>", "<img src="), "top.gif");
    // Both sizes are capped: a width beyond the range of int and a height of 5000 each come back
    // as 2000.
    EXPECT_EQ(PictureFrame("<img src=\"a\" width=\"99999999999\" height=\"5000\">"), (FrameSize{2000, 2000}));

    // Content without the value: nothing to read, nothing replaced.
    EXPECT_EQ(QuotedValueAfter("<p>text</p>", "<img src="), "");
    EXPECT_EQ(ReplaceQuotedValueAfter("<p>text</p>", "<img src=", "x.jpg"), "<p>text</p>");
}

TEST(FormEditStepTest, APictureChangeKeepsTheFileListRight) {
    struct Row {
        const char* name;
        std::string oldValue;
        std::string newValue;
        std::vector<std::string> files;
        std::optional<std::string> deleted;
    };
    // start is const, so every row below begins from the same three files in the same order.
    const std::vector<std::string> start{"index.html", "photo.jpg", "logo.gif"};
    // A local path adds only its file name, at the end of the list, and the replaced file is
    // dropped and named for deletion. An address adds nothing. An old value that is not in the
    // list is neither dropped nor deleted.
    const Row rows[] = {
        {"a template's picture replaced",
         "photo.jpg",
         "/home/u/Pictures/20261214101010.jpg",
         {"index.html", "logo.gif", "20261214101010.jpg"},
         "photo.jpg"},
        {"a web address is no file of the body",
         "photo.jpg",
         "https://example.com/p.png",
         {"index.html", "logo.gif"},
         "photo.jpg"},
        {"a picture not in the list is not deleted",
         "http://old.example/p.png",
         "new.jpg",
         {"index.html", "photo.jpg", "logo.gif", "new.jpg"},
         std::nullopt},
        {"the same value changes nothing", "photo.jpg", "photo.jpg", start, std::nullopt},
    };
    for (const Row& row : rows) {
        const FileListChange change = ChangePicture(start, row.oldValue, row.newValue);
        EXPECT_EQ(change.files, row.files) << row.name;
        EXPECT_EQ(change.deleteFile, row.deleted) << row.name;
    }
    // PageValue keeps only the file name of a local path, blank included, and leaves an address
    // whole apart from the characters escaped below.
    EXPECT_EQ(PageValue("/home/u/a b.jpg"), "a b.jpg");
    EXPECT_EQ(PageValue("https://example.com/dir/p.png"), "https://example.com/dir/p.png");
    // a typed address cannot end the attribute it is written into
    EXPECT_EQ(PageValue("https://example.com/a \"b\"<x>'.png"),
              "https://example.com/a%20%22b%22%3Cx%3E%27.png");
}

TEST(FormEditStepTest, UrlAndTheFilesAPageMayName) {
    // ChangeToUrl names the old value for deletion only when it is a file name, not an address. An
    // empty or identical new value is no change.
    EXPECT_EQ(ChangeToUrl("photo.jpg", "https://example.com/p.png").deleteFile, "photo.jpg");
    EXPECT_FALSE(ChangeToUrl("http://a.jp/x.png", "https://example.com/p.png").deleteFile);
    EXPECT_FALSE(ChangeToUrl("photo.jpg", "").changed);
    EXPECT_FALSE(ChangeToUrl("photo.jpg", "photo.jpg").changed);

    const std::filesystem::path folder = "/tmp/work";
    EXPECT_EQ(FileInFolder(folder, "photo.jpg"), folder / "photo.jpg");

    // A copied background never takes the place of a file of the folder, and its name fits in a page.
    const std::filesystem::path pictures = std::filesystem::temp_directory_path() / "copied-picture-names";
    std::filesystem::remove_all(pictures);
    std::filesystem::create_directories(pictures);
    // Three names are taken beforehand, so a copy with a clashing name must move to a free one.
    for (const char* taken : {"paper.jpg", "paper-2.jpg", "logo"})
        std::ofstream(pictures / taken) << "x";
    // A taken name gets the first free -N before its extension, counting from 2: paper-2 is taken,
    // so paper-3 is chosen. A name without an extension gets the suffix at its end. Blanks,
    // quotes, angle brackets and ampersands become underscores, non-ASCII letters stay, and a name
    // of only dots becomes picture.
    const std::pair<const char*, const char*> names[] = {
        {"new.png", "new.png"},       {"paper.jpg", "paper-3.jpg"},
        {"logo", "logo-2"},           {"a b\"<c>&.gif", "a_b__c__.gif"},
        {"冬の海.jpg", "冬の海.jpg"}, {"..", "picture"},
    };
    for (const auto& [chosen, copied] : names)
        EXPECT_EQ(CopiedPictureName(pictures, chosen), copied) << chosen;
    std::filesystem::remove_all(pictures);
    // Refused: parent steps, sub-folders written with either slash, absolute paths, the dot names
    // and the empty name.
    for (const char* outside : {"../photo.jpg", "a/b.jpg", "/etc/passwd", "..", ".", "", "a\\..\\b"})
        EXPECT_EQ(FileInFolder(folder, outside), std::nullopt) << outside;
}

TEST(FormEditStepTest, TheColoursAroundAnItem) {
    struct Row {
        const char* name;
        std::string page;
        Backdrop expected;
    };
    // Each row gives the background and text colour in force at the bar. The innermost open
    // element wins over the body. A closed cell no longer counts. Three-digit colours and colour
    // names in styles and font tags are read, and a marker comment's string="x" is not taken for
    // an attribute.
    const Row rows[] = {
        {"a dark cell with white text",
         "<body bgcolor=\"#ffffff\"><table><tr><td bgcolor=\"#3D2C6B\" style=\"color:#FFFFFF;\">|",
         {0x3D2C6B, 0xFFFFFF}},
        {"a closed cell does not count",
         "<body bgcolor=\"#eeeeee\"><td bgcolor=\"#000000\">x</td><td>|",
         {0xEEEEEE, std::nullopt}},
        {"styles, short colours and names",
         "<div style=\"background:#123\"><p style=\"background-color: white\"><font color=\"black\">|",
         {0xFFFFFF, 0x000000}},
        {"the body's text colour, markers skipped",
         "<body text=\"#00ff00\"><!string=\"x\">|",
         {std::nullopt, 0x00FF00}},
        {"nothing set", "<p><img src=\"a.gif\"><br>|", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BackdropAt(row.page, row.page.find('|')), row.expected) << row.name;
}
