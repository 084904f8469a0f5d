// Choosing and opening chromatograms: the batch list, the series folder cut
// from a chosen path, and the open sequence (load, then process).
#pragma once

#include <string>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "view/view_commands.h"

namespace ks {

// Files chosen in the open dialog (in the dialog's order): the current file,
// series folder, batch list (reverse order), state changes before the opening.
void TakeChosenFiles(WorkState& state, const std::vector<std::string>& chosen);

// After a chromatogram is loaded: its temperature programme and duration, and
// the view of the whole recording, shown alone, in the given drawing area.
void PrepareOpenedView(WorkState& state, ViewState::Area drawingArea);

// Loads and processes the current file. False when the file was refused as
// empty (nothing loaded then).
bool OpenSequence(WorkState& state, Prompts& prompts);

// Ends a drag over the view (DragRelease); when the tuning asks for it, the
// chromatogram is opened and processed again with the new Tf (Reopened).
ViewOutcome ReleaseDrag(WorkState& state, Canvas& canvas, int x, int y, Prompts& prompts);

}  // namespace ks
