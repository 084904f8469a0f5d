// Chromatogram files for the benchmarks: 16 Hz, gain 1 x 10^0, no comment and
// no marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The 20 header words, the samples, the final word, as little-endian bytes.
inline std::string HrmBytes(const std::vector<int>& samples) {
    std::string bytes;
    bytes.reserve((samples.size() + 21) * 2);
    auto put = [&](int v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put(16);
    for (int k = 1; k < 20; ++k) put(k == 10 ? 1 : k == 13 ? 4 : 0);
    for (int v : samples) put(v);
    put(500);
    return bytes;
}

}  // namespace bench
