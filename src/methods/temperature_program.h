// The column temperature programme of the current chromatogram, built from
// its line in the list file "temp" and drawn by the view.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ks {

constexpr int kMaxTemperatureNodes = 12;

// Nodes 0..n: time in whole minutes and column temperature in degrees.
// Node 0 is at time 0; node n is never earlier than the end of the recording.
struct TemperatureProgram {
    std::array<std::int16_t, kMaxTemperatureNodes> time{};
    std::array<std::int16_t, kMaxTemperatureNodes> temperature{};
    int n = 0;
    int scaleMaximum = 0;  // temperature of node n
};

// Parses a "temp" line for a recording of durationMinutes.
// Isothermal ("Изотерма 150", no ":" or nothing after it): (0, V), (D, V).
// Programmed ("label:50g-5m;10g/m;250g-10m"): hold segments (temperature "g",
// "-", time "m") and ramps (rate "g/m"); segments needing more than 12 nodes
// are ignored.
TemperatureProgram ParseTemperatureProgram(const std::string& line, double durationMinutes);

}  // namespace ks
