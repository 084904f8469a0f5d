// The peak table build ("Таблица пиков (Enter)"): the sequence of its steps
// and, for a series, the opening of the next file.
#pragma once

#include <string>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// The whole build: marking saved to the file and to "pics", the picture,
// the baseline, off-scale peaks (asked), areas, concentrations, the " Cst="
// comment (internal standard), "tabl.txt" (with the warning of a detection
// stopped at 255 peaks said again), then the single table or the next
// file of a series ("arc.txt"; the summary after the last). Does nothing when
// no chromatogram is loaded. File errors throw IoError; what was done before
// stays.
void PeakTableBuild(WorkState& state, Prompts& prompts);

// A substance chosen by hand for row i (cut to 32 characters; the empty item
// gives "?"); the table is then built again and the view redrawn. A row
// outside the table changes nothing.
void ApplyChosenSubstance(WorkState& state, Prompts& prompts, int row, const std::string& name);

}  // namespace ks
