// The identification of substances as the pipeline runs it: by absolute or by
// relative retention time, as the parameters choose.
#pragma once

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

void IdentificationStep(WorkState& state, Prompts& prompts);

}  // namespace ks
