// Marking from the archive of markings "pics": the "Архив" method and the
// "Комбин" method that uses the archive as a template for detection.
#pragma once

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Replaces the marking with the first archive block of the current
// conditions. Returns true when a block was found.
bool ArchiveMarking(WorkState& state);

// The combined method. Returns the needs-adjustment flag ("Настройте..").
bool CombinedMarking(WorkState& state, Prompts& prompts);

}  // namespace ks
