// The headless road of one analysis (open, mark, identify, build the table,
// write the files) against merely reading the same chromatogram files, on
// memory-backed storage and on the ordinary file system beside the build,
// for fresh files and for a second run over files already processed, and for
// a long series against a short one (the cost per file should not grow).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/prompts.h"
#include "core/work_state.h"
#include "hrm_bytes.h"
#include "quant/peak_table.h"
#include "road/opening.h"
#include "road/settings.h"
#include "road/table_build.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLongest = 255;

enum class Storage { Memory, Disk };

// A program folder with default settings and an empty calibration, and a
// series of 60-minute 16 Hz recordings with forty peaks each.
struct Workplace {
    fs::path root;
    std::string pristine;            // the bytes of a file never processed
    std::vector<std::string> files;  // CP1251 full names, H1A.hrm first

    explicit Workplace(Storage storage) {
        std::random_device rd;
        const fs::path base = storage == Storage::Memory && fs::exists("/dev/shm")
                                  ? fs::path("/dev/shm")
                                  : fs::current_path();
        root = base / ("ks600_road_" + std::to_string(rd()));
        fs::create_directories(root / "DATA" / "S1");
        ks::WorkState state;
        state.programFolder = root;
        ks::CreateMissingSettings(state);
        // The passport's captions and lists, empty as in a bare installation.
        for (const char* file :
             {"regn.txt", "SPACE/detect", "SPACE/gas", "SPACE/kolon", "SPACE/temp", "SPACE/sm"})
            std::ofstream(root / file, std::ios::binary);

        std::mt19937 gen(7);
        std::normal_distribution<double> noise(0, 3);
        const int samples = 60 * 60 * 16;
        std::vector<int> values;
        for (int k = 0; k < samples; ++k) {
            double v = 200.0 + k * 0.002;
            for (int p = 1; p <= 40; ++p) {
                const double at = p * samples / 41.0, d = (k - at) / (20.0 + 2 * p);
                v += (3000.0 + 250 * p) * std::exp(-0.5 * d * d);
            }
            values.push_back(static_cast<int>(v + noise(gen)));
        }
        pristine = bench::HrmBytes(values);
        for (int n = 1; n <= kLongest; ++n) {
            const fs::path p = root / "DATA" / "S1" / ("H" + std::to_string(n) + "A.hrm");
            std::ofstream(p, std::ios::binary) << pristine;
            files.push_back(ks::CpName(p));
        }
    }
    ~Workplace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The first n files as they were before any processing.
    void Restore(int n) const {
        for (int k = 0; k < n; ++k) {
            std::ofstream(ks::FsPath(files[static_cast<std::size_t>(k)]),
                          std::ios::binary | std::ios::trunc)
                << pristine;
        }
    }
};

Workplace& Place(Storage storage) {
    static std::map<Storage, std::unique_ptr<Workplace>> places;
    auto& p = places[storage];
    if (!p) p = std::make_unique<Workplace>(storage);
    return *p;
}

// A series of the first n files as `ks600batch table` builds it: settings
// and chromatograms read once, working files written at the series' end.
void BuildSeries(const Workplace& place, int n) {
    const ks::SeriesSync series;
    const ks::ReadCache once;
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = place.root;
    ks::ReadSettings(*state);
    ks::SilentPrompts prompts;
    // The open dialog lists the series in reverse.
    std::vector<std::string> chosen(place.files.begin(), place.files.begin() + n);
    std::reverse(chosen.begin(), chosen.end());
    ks::TakeChosenFiles(*state, chosen);
    ks::OpenSequence(*state, prompts);
    for (int k = 0; k < n; ++k) ks::PeakTableBuild(*state, prompts);
    benchmark::DoNotOptimize(state->peaks.totalArea);
}

// Arguments: storage (0 memory, 1 disk), series length, fresh (1) or again (0).
void BM_RoadSeries(benchmark::State& st) {
    const Storage storage = st.range(0) == 0 ? Storage::Memory : Storage::Disk;
    const int n = static_cast<int>(st.range(1));
    const bool fresh = st.range(2) == 1;
    const Workplace& place = Place(storage);
    if (!fresh) BuildSeries(place, n);
    for (auto _ : st) {
        if (fresh) {
            st.PauseTiming();
            place.Restore(n);
            st.ResumeTiming();
        }
        BuildSeries(place, n);
    }
    st.counters["files"] = n;
    st.counters["per_file"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reading the same n files whole, one call each.
void BM_ReadSeries(benchmark::State& st) {
    const Storage storage = st.range(0) == 0 ? Storage::Memory : Storage::Disk;
    const int n = static_cast<int>(st.range(1));
    const Workplace& place = Place(storage);
    std::vector<char> buffer;
    for (auto _ : st) {
        for (int k = 0; k < n; ++k) {
            const fs::path p = ks::FsPath(place.files[static_cast<std::size_t>(k)]);
            buffer.resize(static_cast<std::size_t>(fs::file_size(p)));
            std::ifstream in(p, std::ios::binary);
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    st.counters["per_file"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_RoadSeries)
    ->ArgNames({"disk", "files", "fresh"})
    ->ArgsProduct({{0, 1}, {25, kLongest}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ReadSeries)
    ->ArgNames({"disk", "files"})
    ->ArgsProduct({{0, 1}, {25, kLongest}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
