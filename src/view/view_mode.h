// Transitions of the main window's view mode that the view's keys make.
// Opening a chromatogram gives Viewing and building the table TableBuilt;
// those live with the opening and the table build.
#pragma once

#include "core/work_state.h"

namespace ks {

// "Редактирование разметки (K)": Viewing <-> MarkingCorrection; K in
// GroupEditing returns to Viewing. Other modes stay.
void ViewModeToggleEditing(WorkState& state);

// G: from MarkingCorrection into GroupEditing.
void ViewModeEnterGroups(WorkState& state);

// Esc: either editing mode returns to Viewing.
void ViewModeLeaveEditing(WorkState& state);

}  // namespace ks
