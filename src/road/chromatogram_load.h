// Opening a chromatogram as a step of the analysis: the file is read by the
// codec, and around the reading the channel's method is taken, the
// parameters are refreshed and the windows hear of it.
#pragma once

#include <string>

#include "core/chromatogram_file.h"
#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

struct LoadOptions {
    // Opened as the current chromatogram (not as a second file for overlay or
    // subtraction): only then the method bound to the channel is loaded.
    bool asCurrent = true;
};

// Loads state.currentFileName into the work state (ReadChromatogram), first
// taking the method bound to the channel when binding is on and the file is
// opened as the current one; after a successful reading the parameters are
// refreshed and the passport window is told. Returns false when the file was
// refused; throws IoError when it cannot be read.
bool ChromatogramLoad(WorkState& state, Prompts& prompts, LoadOptions options = {});

// Replaces the comment of the current file (WriteComment), then reruns the
// extremum step with the substances kept.
void SaveComment(WorkState& state, const std::string& comment);

}  // namespace ks
