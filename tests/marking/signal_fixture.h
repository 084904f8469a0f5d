// Work states with a synthetic signal, built in code for the marking tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/work_state.h"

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

// Gives the state a program folder of its own whose active calibration is
// empty (only its closing "#"), so that identification runs and names nothing.
inline void WithEmptyCalibration(WorkState& state) {
    // A fresh folder every time: test processes run in parallel and process
    // numbers come round again, so a name alone is not enough.
    static std::atomic<int> serial{0};
    std::random_device rd;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("ks600-marking-" + std::to_string(::getpid()) + "-" +
                         std::to_string(serial++) + "-" + std::to_string(rd()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "SPACE");
    std::ofstream(folder / "SPACE" / "empty.grd", std::ios::binary) << "#\r\n";
    state.programFolder = folder;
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
    for (int i = 1; i <= t.markCount; ++i) k += t.kind[i];
    return k;
}

}  // namespace ks::test
