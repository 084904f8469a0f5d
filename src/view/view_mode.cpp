/*
 * Switches the work state between viewing, marking correction and group editing. Group editing is
 * entered from marking correction alone, and both editing modes lead straight back to viewing; a
 * request that does not fit the current mode changes nothing.
 */
#include "view/view_mode.h"

namespace ks {

void ViewModeToggleEditing(WorkState& state) {
    switch (state.viewMode) {
        case ViewMode::Viewing:
            state.viewMode = ViewMode::MarkingCorrection;
            break;
        case ViewMode::MarkingCorrection:
        case ViewMode::GroupEditing:
            state.viewMode = ViewMode::Viewing;
            break;
        default:
            break;
    }
}

void ViewModeEnterGroups(WorkState& state) {
    if (state.viewMode == ViewMode::MarkingCorrection) state.viewMode = ViewMode::GroupEditing;
}

void ViewModeLeaveEditing(WorkState& state) {
    if (state.viewMode == ViewMode::MarkingCorrection || state.viewMode == ViewMode::GroupEditing)
        state.viewMode = ViewMode::Viewing;
}

}  // namespace ks
