// The column temperature programme of the current chromatogram, built from
// its line in the list file "temp" and drawn by the view.
#pragma once

#include <string>

#include "core/work_state.h"

namespace ks {

// Parses a "temp" line for a recording of durationMinutes.
// Isothermal ("Изотерма 150", no ":" or nothing after it): (0, V), (D, V).
// Programmed ("label:50g-5m;10g/m;250g-10m"): hold segments (temperature "g",
// "-", time "m") and ramps (rate "g/m"); segments needing more than 12 nodes
// are ignored.
TemperatureProgram ParseTemperatureProgram(const std::string& line, double durationMinutes);

}  // namespace ks
