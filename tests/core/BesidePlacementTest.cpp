// Where the field window stands beside the main window on screens of every size.
#include "app/BesidePlacement.h"

#include <gtest/gtest.h>

using corvane::app::PlaceBeside;
using corvane::app::WindowPlacement;

TEST(BesidePlacementTest, ToolWindowCoversAsLittleOfTheMainWindowAsItCan) {
    const WindowPlacement screen{0, 0, 1920, 1040};
    struct Row {
        const char* name;
        WindowPlacement main;
        int width, height;
        WindowPlacement expected;
    };
    const Row rows[] = {
        {"room on the left", {400, 100, 800, 600}, 200, 500, {200, 100, 200, 500}},
        {"main window at the left edge: right of it", {0, 100, 800, 600}, 200, 500, {800, 100, 200, 500}},
        {"maximised: against the edge with more room", {0, 0, 1920, 1040}, 200, 500, {0, 0, 200, 500}},
        {"wide window nearer the right", {600, 50, 1300, 600}, 700, 500, {0, 50, 700, 500}},
        {"wide window nearer the left", {20, 50, 1300, 600}, 700, 500, {1220, 50, 700, 500}},
        {"low on the screen: moved up", {400, 900, 800, 100}, 200, 500, {200, 540, 200, 500}},
        {"taller than the screen: cut", {400, 0, 800, 600}, 200, 2000, {200, 0, 200, 1040}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PlaceBeside(row.main, row.width, row.height, screen), row.expected) << row.name;

    // A second screen to the right of the first, with a panel on top.
    const WindowPlacement right{1920, 32, 1280, 992};
    EXPECT_EQ(PlaceBeside({1920, 100, 900, 600}, 200, 500, right), (WindowPlacement{2820, 100, 200, 500}));
}
