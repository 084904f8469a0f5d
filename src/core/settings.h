// The settings files of the settings folder: "part", "pictfms", "metod",
// "treat.dat". Read at start, written at close.
#pragma once

#include <string>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Reads the four files in this order into the state. The first missing or
// unreadable file throws IoError; what was read before it stays.
void ReadSettings(WorkState& state);

// Writes the four files. Throws IoError.
void WriteSettings(const WorkState& state);

// Creates the settings files that are missing, with the defaults of a fresh
// installation. Returns the names created (empty when all were there).
std::vector<std::string> CreateMissingSettings(const WorkState& state);

}  // namespace ks
