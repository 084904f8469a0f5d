// Identification of substances by absolute or relative retention time
// against the active blocks of the active calibration. On the way it writes
// "stt.dat" (the conditions line) and "grad.dat" (the response table) and sets
// the off-scale flag of every peak.
#pragma once

#include <array>
#include <string>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

constexpr int kIdentificationSlots = 80;

// Working table of one run: the active entries in file order, filled
// cyclically (entry 81 goes to slot 1); slots numbered from 1.
struct IdentificationTable {
    std::array<std::string, kIdentificationSlots + 1> name;
    std::array<double, kIdentificationSlots + 1> time{};
    int filled = 0;  // entries read, wraps included
    int Count() const { return filled > kIdentificationSlots ? kIdentificationSlots : filled; }
    void Add(const std::string& substance, double seconds);
};

// Names the peaks 1..markCount from the table by absolute retention time.
void IdentifyByAbsoluteTime(WorkState& state, const IdentificationTable& table);

// Names the peaks by retention time relative to the reference peak; tRef is
// the reference substance's time in whole seconds. Reports and names nothing
// when tRef is 0 or the reference peak does not exist; returns false then.
bool IdentifyByRelativeTime(WorkState& state, const IdentificationTable& table, unsigned tRef,
                            Prompts& prompts);

// clipped = extremum beyond +-32000, for every peak.
void SetClippedFlags(PeakTable& peaks);

// The whole run: "stt.dat", the active blocks into the table and "grad.dat",
// the extremum step, the naming by the chosen criterion, the clipped flags.
// File errors throw IoError ("stt.dat" is written by then).
void IdentifySubstances(WorkState& state, Prompts& prompts);

}  // namespace ks
