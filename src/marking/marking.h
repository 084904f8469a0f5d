// The marking of the current chromatogram: grouping into unresolved groups,
// automatic detection, the extremum step and the processing pipeline.
#pragma once

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Kinds 'M', 'B', 'G', 'E' from the touching rule, then the valley check.
void ClassifyGroups(PeakTable& peaks);

// Automatic detection on the work signal; replaces the marking.
void DetectPeaks(WorkState& state, Prompts& prompts);

// Apex, extremum and boundary levels of every peak from start and end.
void ExtremumStep(WorkState& state);

// Marks a freshly opened chromatogram by the chosen method, then the extremum
// step, identification and the redraw.
void ProcessingPipeline(WorkState& state, Prompts& prompts);

}  // namespace ks
