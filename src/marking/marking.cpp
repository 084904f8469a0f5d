// Placeholder bodies until the marking module lands.
#include "marking/marking.h"

namespace ks {

void ClassifyGroups(PeakTable&) {}
void DetectPeaks(WorkState&, Prompts&) {}
void ExtremumStep(WorkState& state) { state.view.editingMode = false; }
void ProcessingPipeline(WorkState&, Prompts&) {}

}  // namespace ks
