// Chromatogram files are 16-bit little-endian words: building them in code
// and reading them back in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ks {

using Words = std::vector<std::int16_t>;

inline std::string Bytes(const Words& words) {
    std::string b;
    b.reserve(words.size() * 2);
    for (auto v : words) {
        const auto u = static_cast<std::uint16_t>(v);
        b.push_back(static_cast<char>(u & 0xFF));
        b.push_back(static_cast<char>(u >> 8));
    }
    return b;
}

// The word at index k (from 0) of a file's bytes.
inline std::int16_t WordAt(const std::string& bytes, std::size_t k) {
    const auto lo = static_cast<unsigned char>(bytes[2 * k]);
    const auto hi = static_cast<unsigned char>(bytes[2 * k + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// The whole file; empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file's whole words (an odd last byte is left out).
inline Words FileWords(const std::filesystem::path& p) {
    const std::string b = FileBytes(p);
    Words w;
    for (std::size_t k = 0; k + 1 < b.size(); k += 2) w.push_back(WordAt(b, k / 2));
    return w;
}

inline void WriteWordsFile(const std::filesystem::path& p, const Words& words) {
    std::ofstream(p, std::ios::binary) << Bytes(words);
}

}  // namespace ks
