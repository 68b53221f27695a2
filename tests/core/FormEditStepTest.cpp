#include "html/FormEditStep.h"

#include <gtest/gtest.h>

using namespace corvane::html;

TEST(FormEditStepTest, ValuesOfTheItems) {
    const std::string image = "<img src=\"photo.jpg\" WIDTH=\"200\" height=150 alt=\"x\">";
    EXPECT_EQ(QuotedValueAfter(image, "<img src="), "photo.jpg");
    EXPECT_EQ(PictureFrame(image), (FrameSize{200, 150}));
    EXPECT_EQ(PictureFrame("<img src=\"a.gif\" width=\"80\">"), std::nullopt); // the frame stays as it was
    EXPECT_EQ(PictureFrame("<img style=\"max-width:90px\" src=\"a.gif\">"), std::nullopt);
    EXPECT_EQ(ReplaceQuotedValueAfter(image, "<img src=", "new.jpg"),
              "<img src=\"new.jpg\" WIDTH=\"200\" height=150 alt=\"x\">");

    const std::string back = "<td background=\"paper.gif\">";
    EXPECT_EQ(QuotedValueAfter(back, "background="), "paper.gif");
    EXPECT_EQ(ReplaceQuotedValueAfter(back, "background=", "http://x.jp/b.png"),
              "<td background=\"http://x.jp/b.png\">");

    EXPECT_EQ(BackgroundColour("<body bgcolor=\"#ff0000\">"), 0xFF0000u);
    EXPECT_EQ(BackgroundColour("<body bgcolor=\"red\">"), std::nullopt);
    EXPECT_EQ(ColourText(0xFF0000), "#FF0000");
    EXPECT_EQ(ReplaceQuotedValueAfter("<body bgcolor=\"#ff0000\">", "bgcolor=", ColourText(0x00A0FF)),
              "<body bgcolor=\"#00A0FF\">");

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
    const std::vector<std::string> start{"index.html", "photo.jpg", "logo.gif"};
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
    EXPECT_EQ(PageValue("/home/u/a b.jpg"), "a b.jpg");
    EXPECT_EQ(PageValue("https://example.com/dir/p.png"), "https://example.com/dir/p.png");
}

TEST(FormEditStepTest, UrlAndTheFilesAPageMayName) {
    EXPECT_EQ(ChangeToUrl("photo.jpg", "https://example.com/p.png").deleteFile, "photo.jpg");
    EXPECT_FALSE(ChangeToUrl("http://a.jp/x.png", "https://example.com/p.png").deleteFile);
    EXPECT_FALSE(ChangeToUrl("photo.jpg", "").changed);
    EXPECT_FALSE(ChangeToUrl("photo.jpg", "photo.jpg").changed);

    const std::filesystem::path folder = "/tmp/work";
    EXPECT_EQ(FileInFolder(folder, "photo.jpg"), folder / "photo.jpg");
    for (const char* outside : {"../photo.jpg", "a/b.jpg", "/etc/passwd", "..", ".", "", "a\\..\\b"})
        EXPECT_EQ(FileInFolder(folder, outside), std::nullopt) << outside;
}
