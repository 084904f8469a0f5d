/*
 * Both ways of saving the picture end in the same capture and save; the one given a canvas first
 * redraws a private copy of the state on it.
 */
#include "view/table_picture.h"

#include <memory>

namespace ks {

// A picture of 1024 by 640 needs a paint area of 1040 by 678.
PaintSize PaintSizeForPicture(int pictureWidth, int pictureHeight) {
    return {pictureWidth + 16, pictureHeight + 30 + 8};
}

RulerReadout DrawView(WorkState& state, PixelCanvas& canvas) {
    canvas.Fill(colors::kWhite);
    // RedrawView sets no font size itself.
    canvas.SetFontSize(11);
    canvas.SetFontColor(colors::kNavy);
    return RedrawView(state, canvas);
}

std::vector<std::filesystem::path> SaveTableBuildPicture(const WorkState& state,
                                                         const PaintArea& shown) {
    return SavePicture(state, CapturePicture(shown, state));
}

std::vector<std::filesystem::path> SaveTableBuildPicture(const WorkState& state,
                                                         PixelCanvas& canvas) {
    // The state holds the whole signal; keep its copy off the stack.
    auto drawn = std::make_unique<WorkState>(state);
    DrawView(*drawn, canvas);
    // Saves with the copy, so the picture goes with the state it was drawn from.
    return SaveTableBuildPicture(*drawn, PaintAreaOf(canvas));
}

}  // namespace ks
