#pragma once
// Where a tool window goes beside the window it serves, so that it covers as little of it as it can.

#include "app/WindowPlacement.h"

namespace corvane::app {

/// The placement of a tool window of `width` x `height` beside the window `main` (both frames, in screen
/// pixels) inside the available screen area `screen`: left of `main` where the area has room, else right
/// of it, else against the area's edge on the side with more room (covering the least of `main`). The
/// window's top is `main`'s top, moved and cut so that the window lies inside the area.
[[nodiscard]] WindowPlacement PlaceBeside(const WindowPlacement& main, int width, int height,
                                          const WindowPlacement& screen);

} // namespace corvane::app
