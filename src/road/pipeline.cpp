#include "road/pipeline.h"

#include "core/cp1251.h"
#include "core/hooks.h"
#include "marking/archive_marking.h"
#include "marking/marking.h"
#include "quant/identification.h"

namespace ks {

void ProcessingPipeline(WorkState& state, Prompts& prompts) {
    if (!state.chromatogramLoaded) return;
    const MarkingMethod method = state.params.markingMethod;
    // A file brought in for overlay or subtraction is not the analysis the
    // archive describes, so neither archive method runs for it.
    const bool asCurrent = !state.secondFileLoaded;

    if (method == MarkingMethod::Archive && asCurrent) ArchiveMarking(state);
    if (method == MarkingMethod::AutoPlus)
        DetectPeaksPlus(state, prompts);
    else if (method == MarkingMethod::Auto || state.peaks.markCount == 0)
        DetectPeaks(state, prompts);
    bool needsAdjustment = false;
    if (method == MarkingMethod::Combined && asCurrent)
        needsAdjustment = CombinedMarking(state, prompts);
    ExtremumStep(state);
    IdentifySubstances(state, prompts);
    HooksOf(state).RedrawView(state);
    if (method == MarkingMethod::Combined && needsAdjustment) prompts.Info("Настройте.."_cp);
}

}  // namespace ks
