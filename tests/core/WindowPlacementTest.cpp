/*
 * Checks how a stored "left,top,width,height,state" text becomes a window placement and how a
 * placement is fitted onto screens. RestoreWindowPosition falls back to a default for the named
 * window when the text is malformed, too small, maximised or off screen. FormatWindowPosition
 * writes the five fields back in that form. FitIntoScreens moves or shrinks a rectangle into the
 * screen area it overlaps most.
 */
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

using corvane::app::FormatWindowPosition;
using corvane::app::RestoreWindowPosition;
using corvane::app::WindowPlacement;

// MainForm's default centres 800 x 600: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
// LogForm's default is 800 x 150 at (560, 866). A stored value is refused when a field is missing,
// not a plain integer, or out of int range, or when state is 3. It is also refused when both sides
// are tiny, a side is negative, left is below -width, or left or top is past the screen size.
TEST(WindowPlacementTest, RestoreWindowPosition) {
    // Screen 1920 x 1080: centred 800 x 600 is (560, 240).
    const WindowPlacement centred{560, 240, 800, 600};
    struct Row {
        const char* name;
        const char* stored;
        const char* window;
        WindowPlacement expected;
    };
    const Row rows[] = {
        {"missing", "", "MainForm", centred},
        {"LogForm missing", "", "LogForm", {560, 866, 800, 150}},
        {"tiny size", "100,100,5,5,1", "MainForm", centred},
        {"maximised", "100,100,900,700,3", "MainForm", centred},
        {"left beyond -width", "-5000,100,900,700,1", "MainForm", centred},
        {"partly off to the left", "-800,100,900,700,1", "MainForm", {-800, 100, 900, 700}},
        {"off-screen right", "1921,100,900,700,1", "MainForm", centred},
        {"off-screen below", "100,1081,900,700,1", "MainForm", centred},
        {"at the right edge", "1920,1080,900,700,1", "MainForm", {1920, 1080, 900, 700}},
        {"fewer fields", "100,100,900", "MainForm", centred},
        {"fewer fields, LogForm", "100,100,900,700", "LogForm", {560, 866, 800, 150}},
        {"abc field", "100,abc,900,700,1", "MainForm", centred},
        {"abc field, LogForm", "100,100,900,700,abc", "LogForm", {560, 866, 800, 150}},
        {"blank in a field", "100, 100,900,700,1", "MainForm", centred},
        {"out of int range", "100,99999999999,900,700,1", "MainForm", centred},
        {"normal", "120,80,1024,768,1", "MainForm", {120, 80, 1024, 768}},
        {"extra fields ignored", "120,80,1024,768,1,7", "DBForm", {120, 80, 1024, 768}},
        {"one side small is kept", "120,80,1024,5,1", "MainForm", {120, 80, 1024, 5}},
        {"negative height", "120,80,1024,-300,1", "MainForm", centred},
        {"explicit -10000 pair", "-10000,-10000,900,700,1", "LogForm", {560, 866, 800, 150}},
    };
    for (const Row& row : rows) {
        WindowPlacement got = RestoreWindowPosition(row.stored, row.window, 1920, 1080);
        EXPECT_EQ(got, row.expected) << row.name << ": got " << got.left << "," << got.top << "," << got.width
                                     << "," << got.height;
    }
    // Centring divides in integers: (1023 - 800) / 2 = 111 and (767 - 600) / 2 = 83.
    EXPECT_EQ(RestoreWindowPosition("", "MainForm", 1023, 767), (WindowPlacement{111, 83, 800, 600}))
        << "integer division";
}

// The fields are written comma-separated in order, and reading them back with state 1 returns the
// same rectangle.
TEST(WindowPlacementTest, FormatRoundTrips) {
    EXPECT_EQ(FormatWindowPosition(-8, 20, 1024, 768, 3), "-8,20,1024,768,3");
    EXPECT_EQ(RestoreWindowPosition(FormatWindowPosition(50, 60, 700, 500, 1), "DBForm", 1920, 1080),
              (WindowPlacement{50, 60, 700, 500}));
}

// The window goes to the screen it overlaps most, or to the first screen when it overlaps none.
// Its size is cut to that screen's area and it is shifted just inside it. Off all screens, left
// 5000 becomes 1280 - 800 = 480 and top 5000 becomes 680 - 600 = 80.
TEST(WindowPlacementTest, FitIntoScreens) {
    // A 1280 x 720 primary (a 1920 x 1080 screen at 150 %, a 40-pixel panel at the bottom) and a second
    // screen to its right.
    const WindowPlacement primary{0, 0, 1280, 680};
    const WindowPlacement second{1280, 0, 1024, 768};
    const WindowPlacement both[] = {primary, second};
    struct Row {
        const char* name;
        WindowPlacement wanted;
        WindowPlacement expected;
    };
    const Row rows[] = {
        {"inside: as it is", {100, 80, 800, 600}, {100, 80, 800, 600}},
        {"filling the area exactly", {0, 0, 1280, 680}, {0, 0, 1280, 680}},
        {"below the panel: moved up", {100, 300, 800, 600}, {100, 80, 800, 600}},
        {"left of the screen: moved right", {-300, 20, 800, 600}, {0, 20, 800, 600}},
        {"above the screen: moved down", {100, -50, 800, 600}, {100, 0, 800, 600}},
        {"taller than the area: height cut, top at the top", {100, 40, 800, 900}, {100, 0, 800, 680}},
        {"larger every way", {-20, -20, 3000, 2000}, {0, 0, 1280, 680}},
        {"mostly on the second screen: fits there", {1500, 100, 700, 500}, {1500, 100, 700, 500}},
        {"across both, more on the second: moved into it", {1000, 100, 700, 500}, {1280, 100, 700, 500}},
        {"too large for the second: cut to it", {1400, -10, 1200, 900}, {1280, 0, 1024, 768}},
        {"on no screen: onto the primary", {5000, 5000, 800, 600}, {480, 80, 800, 600}},
    };
    for (const Row& row : rows) {
        const WindowPlacement got = corvane::app::FitIntoScreens(row.wanted, both);
        EXPECT_EQ(got, row.expected) << row.name << ": got " << got.left << "," << got.top << "," << got.width
                                     << "," << got.height;
    }
    // With no screens, the rectangle comes back unchanged.
    EXPECT_EQ(corvane::app::FitIntoScreens({5, 5, 10, 10}, {}), (WindowPlacement{5, 5, 10, 10}));
}
