// The headless road of one analysis (open, mark, identify, build the table,
// write the files) against merely reading the same chromatogram files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hrm_bytes.h"
#include "core/files.h"
#include "core/prompts.h"
#include "road/opening.h"
#include "road/settings.h"
#include "core/work_state.h"
#include "quant/peak_table.h"
#include "road/table_build.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeries = 200;

// A program folder with default settings and an empty calibration, and a
// series of 60-minute 16 Hz recordings with twenty peaks each. It lives in
// memory-backed storage where the machine has it, so that the figures show
// the work of the road rather than the disk's sync latency.
struct Workplace {
    fs::path root;
    std::vector<std::string> files;  // CP1251 full names, H1A.hrm first

    Workplace() {
        std::random_device rd;
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        root = base / ("ks600_road_" + std::to_string(rd()));
        fs::create_directories(root / "DATA" / "S1");
        ks::WorkState state;
        state.programFolder = root;
        ks::CreateMissingSettings(state);

        std::mt19937 gen(7);
        std::normal_distribution<double> noise(0, 3);
        const int samples = 60 * 60 * 16;
        std::vector<int> values;
        for (int k = 0; k < samples; ++k) {
            double v = 200.0 + k * 0.002;
            for (int p = 1; p <= 20; ++p) {
                const double at = p * samples / 21.0, d = (k - at) / (40.0 + 4 * p);
                v += (3000.0 + 500 * p) * std::exp(-0.5 * d * d);
            }
            values.push_back(static_cast<int>(v + noise(gen)));
        }
        const std::string bytes = bench::HrmBytes(values);
        for (int n = 1; n <= kSeries; ++n) {
            const fs::path p = root / "DATA" / "S1" / ("H" + std::to_string(n) + "A.hrm");
            std::ofstream(p, std::ios::binary) << bytes;
            files.push_back(ks::CpName(p));
        }
    }
    ~Workplace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Workplace& Place() {
    static Workplace place;
    return place;
}

std::unique_ptr<ks::WorkState> Started() {
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = Place().root;
    ks::ReadSettings(*state);
    return state;
}

void BM_RoadOneFile(benchmark::State& st) {
    auto state = Started();
    ks::SilentPrompts prompts;
    for (auto _ : st) {
        ks::TakeChosenFiles(*state, {Place().files[0]});
        ks::OpenSequence(*state, prompts);
        ks::PeakTableBuild(*state, prompts);
        benchmark::DoNotOptimize(state->peaks.totalArea);
    }
    st.counters["peaks"] = state->peaks.markCount;
}

void BM_ReadOneFile(benchmark::State& st) {
    const fs::path p = ks::FsPath(Place().files[0]);
    std::vector<char> buffer(static_cast<std::size_t>(fs::file_size(p)));
    for (auto _ : st) {
        std::ifstream in(p, std::ios::binary);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_RoadSeries(benchmark::State& st) {
    auto state = Started();
    ks::SilentPrompts prompts;
    // The open dialog lists the series in reverse.
    const std::vector<std::string> chosen(Place().files.rbegin(), Place().files.rend());
    for (auto _ : st) {
        fs::remove(Place().root / "arc.txt");
        ks::TakeChosenFiles(*state, chosen);
        ks::OpenSequence(*state, prompts);
        for (int n = 0; n < kSeries; ++n) ks::PeakTableBuild(*state, prompts);
        benchmark::DoNotOptimize(state->peaks.totalArea);
    }
}

void BM_ReadSeries(benchmark::State& st) {
    std::vector<char> buffer;
    for (auto _ : st) {
        for (const auto& f : Place().files) {
            const fs::path p = ks::FsPath(f);
            buffer.resize(static_cast<std::size_t>(fs::file_size(p)));
            std::ifstream in(p, std::ios::binary);
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}

BENCHMARK(BM_RoadOneFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOneFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoadSeries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadSeries)->Unit(benchmark::kMillisecond);

}  // namespace
