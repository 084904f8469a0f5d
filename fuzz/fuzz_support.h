// What the fuzz targets share: a scratch program folder of this process, the
// input written where a reader expects it or cut into the several files a
// reader takes together, and a chromatogram built in code and loaded, for the
// readers that work on top of one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "core/chromatogram_file.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/prompts.h"
#include "core/work_state.h"
#include "road/chromatogram_load.h"

namespace fuzz {

namespace fs = std::filesystem;

// The program folder: SPACE, DATA with the series folder "S1", doc.
inline const fs::path& Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ks600_fuzz_" + std::to_string(::getpid()));
        for (const char* sub : {"SPACE", "DATA/S1", "doc"}) fs::create_directories(d / sub);
        return d;
    }();
    return dir;
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Writes the bytes as they are, unsynced: a scratch input need not reach the disk.
inline void Put(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void Remove(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// The files of one input: parts divided by a line "~~~~". A seed stays a
// readable row of files; a part that the input lacks is a missing file.
inline std::vector<std::string_view> Parts(std::string_view bytes) {
    static constexpr std::string_view kSeparator = "\n~~~~\n";
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = bytes.find(kSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(bytes.substr(0, at + 1));
        bytes.remove_prefix(at + kSeparator.size());
    }
    parts.push_back(bytes);
    return parts;
}

// Part k written to p, or p removed when the input has no part k.
inline void PutPart(const std::vector<std::string_view>& parts, std::size_t k, const fs::path& p) {
    if (k < parts.size())
        Put(p, parts[k]);
    else
        Remove(p);
}

// A recording of 16 Hz, 2400 samples: a drifting baseline and five peaks, one
// of them a pair, with the stored marking empty.
inline std::string DemoChromatogramBytes() {
    ks::ChromatogramRecord r;
    r.header[0] = 16;
    r.header[10] = 1;
    r.header[13] = 4;
    const double apex[] = {300, 700, 760, 1200, 1800};
    const double height[] = {4000, 9000, 5000, 2500, 12000};
    for (int k = 0; k < 2400; ++k) {
        double v = 200 + 0.1 * k;
        for (int p = 0; p < 5; ++p) {
            const double x = (k - apex[p]) / 18.0;
            v += height[p] * std::exp(-0.5 * x * x);
        }
        r.samples.push_back(static_cast<std::int16_t>(v));
    }
    r.finalWord = 500;
    r.CountWords();
    return ks::ChromatogramBytes(r);
}

// The program folder's state with DATA/S1/H1A.hrm loaded (the file stays as
// written). Each call gives a fresh copy of the same state.
inline std::unique_ptr<ks::WorkState> LoadedState() {
    static const std::unique_ptr<const ks::WorkState> loaded = [] {
        auto s = std::make_unique<ks::WorkState>();
        s->programFolder = Folder();
        s->documentsFolder = Folder() / "doc";
        s->seriesFolder = "S1";
        const fs::path file = Folder() / "DATA" / "S1" / "H1A.hrm";
        Put(file, DemoChromatogramBytes());
        s->currentFileName = ks::CpName(file);
        ks::SilentPrompts prompts;
        ks::ChromatogramLoad(*s, prompts);
        s->viewMode = ks::ViewMode::Viewing;
        return std::unique_ptr<const ks::WorkState>(std::move(s));
    }();
    return std::make_unique<ks::WorkState>(*loaded);
}

}  // namespace fuzz

namespace fs = std::filesystem;
