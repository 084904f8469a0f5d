/*
 * Surrounds the reading and the comment writing with the steps that bring the work state up to
 * date.
 */
#include "road/chromatogram_load.h"

#include "core/hooks.h"
#include "marking/marking.h"
#include "methods/methods.h"

namespace ks {

bool ChromatogramLoad(WorkState& state, Prompts& prompts, LoadOptions options) {
    if (options.asCurrent && state.bindingOn) ApplyChannelBinding(state, state.currentFileName);
    // A refused file returns here, after any binding but before the refresh and the passport hook.
    if (!ReadChromatogram(state, prompts)) return false;
    RefreshParameters(state);
    HooksOf(state).PassportRefreshed(state);
    return true;
}

void SaveComment(WorkState& state, const std::string& comment) {
    WriteComment(state, comment);
    ExtremumStep(state, /*keepNames=*/true);
}

}  // namespace ks
