// Chromatogram files for the benchmarks: 16 Hz, gain 1 x 10^0, no comment and
// no marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/chromatogram_file.h"

namespace bench {

// The 20 header words, the samples, the final word, as file bytes.
inline std::string HrmBytes(const std::vector<int>& samples) {
    ks::ChromatogramRecord r;
    r.header[0] = 16;
    r.header[10] = 1;
    r.header[13] = 4;
    r.CountWords();
    for (int v : samples) r.samples.push_back(static_cast<std::int16_t>(v));
    r.finalWord = 500;
    return ks::ChromatogramBytes(r);
}

}  // namespace bench
