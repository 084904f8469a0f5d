// Work states with a synthetic signal, built in code for the marking tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/work_state.h"
#include "support/program_folder.h"

namespace ks::test {

// A loaded chromatogram of n points at 0, scale 1 (one unit = 10000 / 2^21
// mV), Tf 500 ms at 2 Hz, Up min 1 mV: T1 = 2.097152, T2 = 1.048576,
// Wmin = 2, and a peak needs 210 units above its lower boundary.
inline std::unique_ptr<WorkState> FlatState(int n) {
    auto state = std::make_unique<WorkState>();
    state->pointCount = n;
    state->samplingFrequency = 2.0;
    state->decimationWidth = 1;
    state->header.gainExponent = 0;
    state->header.gainMultiplier = 1;
    state->params.filterTimeConstant = 500;
    state->params.upMin = 1.0;
    state->params.markingMethod = MarkingMethod::Auto;
    state->chromatogramLoaded = true;
    state->viewMode = ViewMode::Viewing;
    return state;
}

// Gives the state the scratch program folder with an empty active
// calibration (only its closing "#"), so that identification runs and names
// nothing.
inline void WithEmptyCalibration(WorkState& state, const ProgramFolder& folder) {
    folder.Put("SPACE/empty.grd", "#\r\n");
    state.programFolder = folder.Root();
    state.activeCalibrationName = "empty";
}

// Writes values into the signal from point `at` on.
inline void Put(WorkState& state, int at, std::initializer_list<int> values) {
    for (int v : values) state.workSignal[at++] = static_cast<std::int16_t>(v);
}

// A symmetric triangle whose rise begins at point `at`: `half` steps of
// `step` up, then as many down. Detection marks it from at - 1 to
// at + 2 x half - 1 with its apex at at + half.
inline void Triangle(WorkState& state, int at, int half, int step) {
    for (int j = 0; j <= half; ++j) {
        state.workSignal[at + j] = static_cast<std::int16_t>(j * step);
        state.workSignal[at + 2 * half - j] = static_cast<std::int16_t>(j * step);
    }
}

// The kinds of peaks 1..markCount as a string.
inline std::string Kinds(const PeakTable& t) {
    std::string k;
    for (int i = 1; i <= t.markCount; ++i) k += t[i].kind;
    return k;
}

}  // namespace ks::test
