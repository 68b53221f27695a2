/*
 * The tool window is placed left of `main` if the area has room there, else right of it, else
 * against the area edge on the roomier side, with its top clamped so it stays inside the area.
 */
#include "app/BesidePlacement.h"

#include <algorithm>

namespace corvane::app {

WindowPlacement PlaceBeside(const WindowPlacement& main, int width, int height,
                            const WindowPlacement& screen) {
    const int screenRight = screen.left + screen.width;
    const int screenBottom = screen.top + screen.height;
    // The size is cut to the area first, so that screenBottom - height is never above screen.top,
    // which std::clamp needs as its lower bound.
    width = std::min(width, screen.width);
    height = std::min(height, screen.height);
    const int roomLeft = main.left - screen.left;
    const int roomRight = screenRight - (main.left + main.width);
    int left = 0;
    if (roomLeft >= width)
        left = main.left - width;
    else if (roomRight >= width)
        left = main.left + main.width;
    else
        left = roomLeft >= roomRight ? screen.left : screenRight - width;
    const int top = std::clamp(main.top, screen.top, screenBottom - height);
    return {left, top, width, height};
}

} // namespace corvane::app
