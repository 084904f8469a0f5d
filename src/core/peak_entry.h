// The peak table: one entry a peak, room for 256 entries numbered from 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ks {

// A mark's boundaries (what the file keeps, with the kind) and what the
// extremum step finds between them.
struct PeakShape {
    std::uint16_t start = 0, end = 0;  // points
    std::uint16_t apex = 0;
    std::int16_t extremum = 0;  // the signal at the apex
    std::int16_t startLevel = 0, endLevel = 0;
};

// One peak of the table: its shape and kind, and what the identification
// and the table build give it.
struct PeakEntry : PeakShape {
    char kind = 0;  // 'M', 'B', 'G', 'E'
    std::string substance;
    double area = 0.0;  // archive heights live here until the table is built
    double calConcentration = 0.0;
    bool clipped = false;
};

struct PeakTable {
    int markCount = 0;                   // 0..255
    std::array<PeakEntry, 256> entries;  // entry 0 unused
    double totalArea = 0.0;
    // Cst / calConcentration of the standard row; set before a table is written.
    double internalStandardFactor = 1.0;

    PeakEntry& operator[](std::size_t i) { return entries[i]; }
    const PeakEntry& operator[](std::size_t i) const { return entries[i]; }
};

}  // namespace ks
