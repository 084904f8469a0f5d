// Processing parameters and method files "*.trp"; channel binding.
#pragma once

#include <string>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// The 13 lines of a method file "*.trp" for the parameters (integers without
// leading spaces, reals in the exponent form of 23 characters). "treat.dat"
// holds the same lines with its own lines put in between.
std::vector<std::string> MethodLines(const ProcessingParameters& params);

// Takes the lines of a method file into the parameters, line by line; a
// shorter file leaves the values of its missing lines as they were. Returns
// the number of lines taken.
int ParseMethodLines(const std::vector<std::string>& lines, ProcessingParameters& params);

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
