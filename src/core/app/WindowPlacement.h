#pragma once
// Window placement as stored in the settings file (section "WINDOW", value "left,top,width,height,show"),
// and the rules that turn a stored value into a sensible placement on the current screen.

#include <span>
#include <string>
#include <string_view>

namespace corvane::app {

/// Position and size of a window in screen pixels.
struct WindowPlacement {
    int left;
    int top;
    int width;
    int height;

    bool operator==(const WindowPlacement&) const = default;
};

/// The placement for the window `name` from its stored value (empty when the settings have none) on a
/// screen of `screenWidth` x `screenHeight` pixels. A missing or malformed value, a maximised window, a tiny
/// size or a place off the screen give a centred 800 x 600 window; "LogForm" without a value gets an
/// 800 x 150 strip near the bottom of the screen. The stored show state is read but never applied.
[[nodiscard]] WindowPlacement RestoreWindowPosition(std::string_view storedValue, std::string_view name,
                                                    int screenWidth, int screenHeight);

/// The placement to use for `wanted` (a window's frame) on screens whose available areas are `screens`
/// (the primary first): on the screen that holds the largest part of it (the primary when none holds any),
/// no wider and no higher than that screen's area and moved inside it. No screens: `wanted` as it is.
[[nodiscard]] WindowPlacement FitIntoScreens(const WindowPlacement& wanted,
                                             std::span<const WindowPlacement> screens);

/// The stored form of a placement: "left,top,width,height,showState".
[[nodiscard]] std::string FormatWindowPosition(int left, int top, int width, int height, int showState);

} // namespace corvane::app
