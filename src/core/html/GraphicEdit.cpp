/*
 * Fitting-window rules kept as pure functions on a GraphicView value: each button or drag returns
 * a new view, which the window stores in place of the old one. DrawnSize scales the picture by the
 * view's zoom, and the text functions build the status panes. FittedPictureFile names the saved
 * result by the second it was made.
 */
#include "html/GraphicEdit.h"

#include <cstdio>

namespace corvane::html {

GraphicView Magnify(GraphicView view) {
    // From 100, twenty presses reach 300; the next leaves it there.
    if (view.zoom < kMaxZoom)
        view.zoom += kZoomStep;
    return view;
}

GraphicView Shrink(GraphicView view) {
    // From 100, seven presses reach 30.
    if (view.zoom > kMinZoom)
        view.zoom -= kZoomStep;
    return view;
}

GraphicView Revert() {
    return {};
}

GraphicView Dragged(GraphicView view, int dx, int dy) {
    view.x += dx;
    view.y += dy;
    return view;
}

FrameSize DrawnSize(FrameSize picture, int zoom) {
    // Widened so that the product cannot overflow int before dividing: 260 at 150 percent is 39000
    // / 100 = 390.
    return {static_cast<int>(static_cast<long long>(picture.width) * zoom / 100),
            static_cast<int>(static_cast<long long>(picture.height) * zoom / 100)};
}

std::string FrameText(FrameSize frame) {
    return std::to_string(frame.width) + "x" + std::to_string(frame.height);
}

std::string ZoomText(int zoom) {
    return std::to_string(zoom) + "%";
}

std::string OffsetText(const GraphicView& view) {
    return std::to_string(view.x) + "x" + std::to_string(view.y);
}

std::filesystem::path FittedPictureFile(const std::filesystem::path& folder, const std::tm& now) {
    char stamp[32];
    // Fourteen digits and the terminator fit the buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &now);
    return folder / UnusedFileName(folder, std::string(stamp) + ".jpg");
}

} // namespace corvane::html
