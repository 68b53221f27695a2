/*
 * Checks the view arithmetic of the picture editor. Zoom steps stop at kMinZoom and kMaxZoom,
 * drags add up into one offset, and Revert gives 100 percent with no offset. Drawn sizes scale by
 * the zoom percent and are cut down. Fitted pictures saved within the same second must still get
 * distinct file names.
 */
#include "html/GraphicEdit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace corvane::html;

TEST(GraphicEditTest, ZoomDragAndStatus) {
    GraphicView view;
    for (int i = 0; i < 25; ++i)
        view = Magnify(view);
    EXPECT_EQ(view.zoom, kMaxZoom);
    for (int i = 0; i < 40; ++i)
        view = Shrink(view);
    EXPECT_EQ(view.zoom, kMinZoom);
    view = Dragged(Dragged(view, 15, -4), -5, 1);
    EXPECT_EQ(OffsetText(view), "10x-3");
    EXPECT_EQ(Revert(), (GraphicView{100, 0, 0}));
    // 333 x 1.3 is 432.9 and 101 x 1.3 is 131.3; both fractions are dropped.
    EXPECT_EQ(DrawnSize({333, 101}, 130), (FrameSize{432, 131})); // truncated
    EXPECT_EQ(FrameText(FrameSize{}), "260x195");
    EXPECT_EQ(ZoomText(100), "100%");
}

TEST(GraphicEditTest, PicturesFittedInOneSecondGetNamesOfTheirOwn) {
    const auto folder = std::filesystem::temp_directory_path() / ("fitted-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::tm now{};
    now.tm_year = 126;
    now.tm_mon = 11;
    now.tm_mday = 14;
    now.tm_hour = 9;
    now.tm_min = 5;
    now.tm_sec = 7;
    const auto first = FittedPictureFile(folder, now);
    EXPECT_EQ(first.filename(), "20261214090507.jpg");
    std::ofstream(first) << "jpeg";
    // The first name now exists on disk, so the next picture gets the -2 suffix.
    EXPECT_EQ(FittedPictureFile(folder, now).filename(), "20261214090507-2.jpg");
    std::filesystem::remove_all(folder);
}
