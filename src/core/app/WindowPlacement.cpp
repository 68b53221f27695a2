/*
 * Turns a stored "left,top,width,height,show" value into a window placement and writes one back.
 * RestoreWindowPosition parses the value with parseStored and parseField. It falls back to a
 * centred 800 x 600 window, or the LogForm strip, when the value is missing, malformed, maximised,
 * tiny or off the screen. FitIntoScreens then moves a placement onto the screen it overlaps most,
 * and FormatWindowPosition writes the five fields in the order parseStored reads them.
 */
#include "app/WindowPlacement.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace corvane::app {

namespace {

// Sentinel left and top of a placement with nothing usable stored; RestoreWindowPosition treats it
// as missing only when both equal this value.
constexpr int kNotStored = -10000;
constexpr int kShowMaximised = 3;

struct StoredPlacement {
    int left = kNotStored;
    int top = kNotStored;
    int width = 0;
    int height = 0;
    int showState = 1;
};

// A field must be a whole decimal number (optional sign) that fits an int.
bool parseField(std::string_view field, int& value) {
    const char* first = field.data();
    const char* last = field.data() + field.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    // from_chars handles a minus sign itself. An out-of-range value sets an error and trailing
    // bytes leave end short of last, so "12px" and "99999999999" are both refused.
    auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

// Reads the first five comma-separated fields; any malformed field or fewer than five give "not stored".
StoredPlacement parseStored(std::string_view text) {
    int values[5];
    size_t count = 0;
    size_t start = 0;
    // Fields after the fifth are never read, so "1,2,3,4,5,6" parses as five values. "1,2,3"
    // breaks out with count 3 and is refused below.
    while (count < 5) {
        size_t comma = text.find(',', start);
        std::string_view field =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        if (!parseField(field, values[count]))
            return {};
        ++count;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (count < 5)
        return {};
    return {values[0], values[1], values[2], values[3], values[4]};
}

WindowPlacement centred(int screenWidth, int screenHeight) {
    return {(screenWidth - 800) / 2, (screenHeight - 600) / 2, 800, 600};
}

} // namespace

WindowPlacement RestoreWindowPosition(std::string_view storedValue, std::string_view name, int screenWidth,
                                      int screenHeight) {
    StoredPlacement stored = storedValue.empty() ? StoredPlacement{} : parseStored(storedValue);
    if (stored.left == kNotStored && stored.top == kNotStored) {
        if (name == "LogForm")
            return {(screenWidth - 800) / 2, screenHeight - 214, 800, 150};
        return centred(screenWidth, screenHeight);
    }
    // A size of zero or less cannot be shown at all, even when the other side is large.
    if (stored.showState == kShowMaximised || (stored.width < 10 && stored.height < 10) ||
        stored.width <= 0 || stored.height <= 0)
        return centred(screenWidth, screenHeight);
    // A window lying wholly left of or above the screen is refused: with width 300, left -300 is
    // kept and -301 is not. A left equal to screenWidth is still accepted.
    if (stored.left < -stored.width || stored.left > screenWidth || stored.top < -stored.height ||
        stored.top > screenHeight)
        return centred(screenWidth, screenHeight);
    return {stored.left, stored.top, stored.width, stored.height};
}

WindowPlacement FitIntoScreens(const WindowPlacement& wanted, std::span<const WindowPlacement> screens) {
    if (screens.empty())
        return wanted;
    auto overlap = [&wanted](const WindowPlacement& screen) {
        const long long width = std::max(0, std::min(wanted.left + wanted.width, screen.left + screen.width) -
                                                std::max(wanted.left, screen.left));
        const long long height =
            std::max(0, std::min(wanted.top + wanted.height, screen.top + screen.height) -
                            std::max(wanted.top, screen.top));
        return width * height;
    };
    const WindowPlacement* best = &screens.front();
    for (const WindowPlacement& screen : screens)
        if (overlap(screen) > overlap(*best))
            best = &screen;
    WindowPlacement fitted = wanted;
    fitted.width = std::min(wanted.width, best->width);
    fitted.height = std::min(wanted.height, best->height);
    // The upper bound never drops below best->left because fitted.width is at most the screen's
    // width, as std::clamp requires. For example, a screen spanning 0..1920 and a wanted left of
    // 1800 with width 400 give a left of 1520.
    fitted.left = std::clamp(wanted.left, best->left, best->left + best->width - fitted.width);
    fitted.top = std::clamp(wanted.top, best->top, best->top + best->height - fitted.height);
    return fitted;
}

std::string FormatWindowPosition(int left, int top, int width, int height, int showState) {
    char buffer[64];
    // Five signed ints and four commas need at most 60 bytes, so the 64-byte buffer never
    // truncates.
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,%d", left, top, width, height, showState);
    return buffer;
}

} // namespace corvane::app
