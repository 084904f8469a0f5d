// The signal steps of the peak table build: baseline subtraction,
// reconstruction of off-scale peaks and peak areas.
#pragma once

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Subtracts the baseline from the work signal in place: the line from point
// 10 to the first peak, straight lines across the gaps, one chord under each
// single peak and under each whole group, and the level after the last peak.
// Points of a peak that fall below their chord are mirrored to above it.
void SubtractBaseline(WorkState& state);

// Divides the whole signal by 10, rebuilds every clipped peak as a bell shape
// from its flanks and raises gainExponent by one (the view's magnification is
// multiplied by 10). A clipped peak whose flanks cannot be found (a crossing
// missing, a zero denominator, an apex outside the peak) is left as divided;
// every flag is cleared.
void ReconstructOffScalePeaks(WorkState& state);

// Reruns the extremum step, then areas by the chosen method (perpendicular
// drop, or proportional division of the part under the group's chords),
// negative areas as 0, and totalArea.
void ComputeAreas(WorkState& state);

// The row that closes the group opened by the 'B' row i: the first 'E' after
// it, or, for a group left open, the last row of its run of 'G' rows (i
// itself when none follows).
int GroupEnd(const PeakTable& peaks, int i);

}  // namespace ks
