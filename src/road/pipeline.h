// The processing of a freshly opened chromatogram: its marking by the chosen
// method, the extremum step, identification and the redraw.
#pragma once

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Marks a freshly opened chromatogram by the chosen method, then the extremum
// step, identification and the redraw.
void ProcessingPipeline(WorkState& state, Prompts& prompts);

}  // namespace ks
