// The picture a peak table build saves of the view: "fig.*" in the chosen
// formats (SavePicture). The window takes its view's image as it is shown; a
// build without a window first draws the view with the window's own drawing
// on a software canvas.
#pragma once

#include <filesystem>
#include <vector>

#include "core/work_state.h"
#include "view/picture_files.h"
#include "view/pixel_canvas.h"
#include "view/redraw_view.h"

namespace ks {

// The picture size of a build without a window, as "ks600batch picture" has
// it by default.
inline constexpr int kHeadlessPictureWidth = 1024;
inline constexpr int kHeadlessPictureHeight = 640;

// The paint area whose drawing area (ViewAreaOf with the comment line at the
// top) is a picture of the given size: 8 pixels either side, 30 above for
// the comment line, 8 below.
struct PaintSize {
    int width = 0, height = 0;
};
PaintSize PaintSizeForPicture(int pictureWidth, int pictureHeight);

// Draws the view on the canvas as the window's view draws it at each redraw:
// white, then RedrawView with 11-point navy texts.
RulerReadout DrawView(WorkState& state, PixelCanvas& canvas);

// The table build's picture of a paint area showing the view: the window's
// image, drawn at its last redraw and drawn over since (ruler, overlay
// curves), is taken as shown. Returns the files written; throws IoError.
std::vector<std::filesystem::path> SaveTableBuildPicture(const WorkState& state,
                                                         const PaintArea& shown);

// The same picture drawn anew on `canvas` (DrawView). The drawing works on a
// copy of the state: RedrawView stores per-redraw values, the peaks'
// boundary levels among them, which the build going on must not take up.
std::vector<std::filesystem::path> SaveTableBuildPicture(const WorkState& state,
                                                         PixelCanvas& canvas);

}  // namespace ks
