// Processing parameters and method files "*.trp"; channel binding.
#pragma once

#include <string>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Tf raised to rnd(1000 / f) when smaller (f = 16 Hz when nothing is loaded),
// then the windows are asked to refresh their grids.
void RefreshParameters(WorkState& state);

// Reads the current method's file into the parameters. Throws IoError; values
// read before a failure stay.
void LoadMethod(WorkState& state);

// The method bound to the channel of fileName, when binding is on: becomes
// the current method and is loaded when its file exists.
void ApplyChannelBinding(WorkState& state, const std::string& fileName);

}  // namespace ks
