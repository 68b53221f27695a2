#pragma once
// The rules of the picture fitting window: zoom in steps of 10 between 30 and 300 percent, the drag
// offset, the drawn size, the status texts and the name the fitted picture is saved under.

#include "html/FormEditStep.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace corvane::html {

inline constexpr int kZoomStep = 10;
inline constexpr int kMinZoom = 30;
inline constexpr int kMaxZoom = 300;

/// Where and how large the picture lies on the canvas.
struct GraphicView {
    int zoom = 100; ///< percent
    int x = 0;      ///< offset of the picture's top-left corner on the canvas, in pixels
    int y = 0;
    bool operator==(const GraphicView&) const = default;
};

/// "Magnify": 10 more while below 300. "Shrink": 10 less while above 30. "Revert": 100 at (0, 0).
[[nodiscard]] GraphicView Magnify(GraphicView view);
[[nodiscard]] GraphicView Shrink(GraphicView view);
[[nodiscard]] GraphicView Revert();
/// A drag by (dx, dy) pixels.
[[nodiscard]] GraphicView Dragged(GraphicView view, int dx, int dy);

/// The picture's drawn size: its size x zoom / 100, truncated.
[[nodiscard]] FrameSize DrawnSize(FrameSize picture, int zoom);

/// The status bar's panes: the frame ("260x195"), the zoom ("100%") and the offset ("0x0").
[[nodiscard]] std::string FrameText(FrameSize frame);
[[nodiscard]] std::string ZoomText(int zoom);
[[nodiscard]] std::string OffsetText(const GraphicView& view);

/// Where the fitted picture is saved: "<YYYYMMDDhhmmss>.jpg" of the local time `now` in `folder`; when a
/// picture of that second is there already, "-2", "-3", ... before ".jpg", so that two pictures fitted
/// within one second do not overwrite each other.
[[nodiscard]] std::filesystem::path FittedPictureFile(const std::filesystem::path& folder,
                                                      const std::tm& now);

} // namespace corvane::html
