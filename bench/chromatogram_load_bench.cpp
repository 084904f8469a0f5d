// Loading a chromatogram against merely reading its bytes: the decimation
// should cost no more than the reading itself.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <array>
#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "hrm_bytes.h"
#include "road/chromatogram_load.h"
#include "core/decimation.h"
#include "core/files.h"
#include "core/prompts.h"

namespace {

namespace fs = std::filesystem;

// Recordings at 16 Hz with a noisy baseline and a few peaks.
struct Recordings {
    fs::path dir;
    fs::path hour;   // 60 minutes: 57600 samples
    fs::path long_;  // 150 000 samples: too many points at width 1

    Recordings() {
        std::random_device rd;
        // The random number in the folder name keeps two runs at the same time from writing into,
        // or deleting, each other's recordings.
        dir = fs::temp_directory_path() / ("ks600_bench_" + std::to_string(rd()));
        fs::create_directories(dir);
        hour = Write("H1A.hrm", 57600);
        long_ = Write("H2A.hrm", 150000);
    }
    ~Recordings() {
        // With an error code remove_all reports a failed deletion there instead of throwing, which
        // a destructor must not do; the result is ignored.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path Write(const char* name, int samples) {
        // The generator is seeded anew for each file, so every run measures the same samples, and
        // the long recording begins with the same 57600 samples as the hour.
        std::mt19937 gen(42);
        std::normal_distribution<double> noise(0, 20);
        std::vector<int> values;
        for (int k = 0; k < samples; ++k) {
            // One Gaussian of height 8000 per 4000 samples, centred on sample 2000 of each period
            // with a standard deviation of 100: k = 2000 gives 8000, k = 2100 about 4852 before
            // noise.
            const double peak =
                8000.0 * std::exp(-((k % 4000) - 2000.0) * ((k % 4000) - 2000.0) / 20000.0);
            values.push_back(static_cast<int>(peak + noise(gen)));
        }
        const fs::path p = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed out for reading.
        std::ofstream(p, std::ios::binary) << bench::HrmBytes(values);
        return p;
    }
};

const Recordings& Files() {
    // Built on the first call, so runs that select only the decimation benchmarks write no files;
    // the folder goes when the program exits.
    static Recordings files;
    return files;
}

void Load(benchmark::State& st, const fs::path& file, std::int16_t tf) {
    auto state = std::make_unique<ks::WorkState>();
    state->currentFileName = ks::CpName(file);
    ks::SilentPrompts prompts;
    for (auto _ : st) {
        // Set again in every iteration because a load can raise it; otherwise only the first pass
        // over the long recording would include the restart.
        state->params.filterTimeConstant = tf;
        benchmark::DoNotOptimize(ks::ChromatogramLoad(*state, prompts));
        benchmark::DoNotOptimize(state->workSignal[1]);
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                         static_cast<std::int64_t>(fs::file_size(file)));
}

void Read(benchmark::State& st, const fs::path& file) {
    // Sized once outside the timed loop, so an iteration pays for opening, reading and closing,
    // not for allocation.
    std::vector<char> buffer(static_cast<std::size_t>(fs::file_size(file)));
    for (auto _ : st) {
        std::ifstream in(file, std::ios::binary);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                         static_cast<std::int64_t>(buffer.size()));
}

// The same bytes read as the loader must take them: 4096-byte records.
void ReadBlocks(benchmark::State& st, const fs::path& file) {
    std::vector<char> block(4096);
    for (auto _ : st) {
        std::ifstream in(file, std::ios::binary);
        // The last record is usually short: read() then fails but gcount() is positive, so it
        // still counts. The hour file has 57621 words, or 115242 bytes: 28 full records and one of
        // 554 bytes. The next read on the failed stream yields 0 and ends the loop.
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            benchmark::DoNotOptimize(block.data());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                         static_cast<std::int64_t>(fs::file_size(file)));
}

void BM_LoadHour(benchmark::State& st) {
    Load(st, Files().hour, 500);
}
void BM_ReadHour(benchmark::State& st) {
    Read(st, Files().hour);
}
void BM_ReadHourBlocks(benchmark::State& st) {
    ReadBlocks(st, Files().hour);
}
// Tf 62 gives width 1, so the size check raises Tf and the load restarts.
void BM_LoadLongRestarted(benchmark::State& st) {
    Load(st, Files().long_, 62);
}
void BM_ReadLong(benchmark::State& st) {
    Read(st, Files().long_);
}
void BM_ReadLongBlocks(benchmark::State& st) {
    ReadBlocks(st, Files().long_);
}

// The decimation alone, per kernel: the blocks of one hour at 16 Hz
// (57 600 samples after the header), decimated at width w.
void DecimateHour(benchmark::State& st, ks::DecimationKernel kernel, int w) {
    constexpr int kSamples = 57600;
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0, 20);
    std::vector<std::int16_t> words(20 + kSamples);
    for (auto& v : words) v = static_cast<std::int16_t>(1000 + noise(gen));
    // Rounded up so that a partly filled last block is counted; with blocks of 2048 words, 57620
    // words would make 29.
    const int blocks = static_cast<int>((words.size() + ks::kBlockWords - 1) / ks::kBlockWords);
    // Pads the last block with zeros to full length, while the count passed below still covers
    // only the real words.
    words.resize(static_cast<std::size_t>(blocks) * ks::kBlockWords);
    // Points are numbered from 1, hence the extra element. The narrowest width registered, 3,
    // makes about 19200 points of the hour; width 1 would need 57600, more than the array holds.
    auto signal = std::make_unique<std::array<std::int16_t, ks::kMaxPoints + 1>>();
    for (auto _ : st) {
        for (int b = 0; b < blocks; ++b) {
            const int count = std::min<int>(ks::kBlockWords, 20 + kSamples - b * ks::kBlockWords);
            ks::DecimateBlockWith(kernel, *signal, w, b, words.data() + b * ks::kBlockWords, count);
        }
        benchmark::DoNotOptimize((*signal)[1]);
    }
    // Counts input samples, not output points, so rates at different widths can be compared
    // directly.
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()) * kSamples);
}

// The initializer runs before main, so these benchmarks are registered by the time the library
// looks for them; the constant itself only carries the call.
const bool kDecimationRegistered = [] {
    const std::pair<ks::DecimationKernel, const char*> kernels[] = {
        {ks::DecimationKernel::Portable, "portable"},
        {ks::DecimationKernel::Sse2, "sse2"},
        {ks::DecimationKernel::Avx2, "avx2"},
        {ks::DecimationKernel::Avx512, "avx512"}};
    for (const auto& [kernel, name] : kernels) {
        if (!ks::KernelAvailable(kernel)) continue;
        // Kernel and width are captured by value because the benchmarks run long after these loop
        // variables are gone. Names come out as BM_DecimateHour/avx2/8.
        for (int w : {3, 5, 8, 12, 16})
            benchmark::RegisterBenchmark(
                ("BM_DecimateHour/" + std::string(name) + "/" + std::to_string(w)).c_str(),
                [kernel, w](benchmark::State& st) { DecimateHour(st, kernel, w); });
    }
    return true;
}();

BENCHMARK(BM_LoadHour);
BENCHMARK(BM_ReadHour);
BENCHMARK(BM_ReadHourBlocks);
BENCHMARK(BM_LoadLongRestarted);
BENCHMARK(BM_ReadLong);
BENCHMARK(BM_ReadLongBlocks);

}  // namespace
