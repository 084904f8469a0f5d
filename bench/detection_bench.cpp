// Marking a full signal against one plain pass over the same points: the
// detector is one pass with constant work a point, so it should stay within
// a small multiple of the plain pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/prompts.h"
#include "core/work_state.h"
#include "marking/marking.h"

namespace {

// 32768 points holding 255 triangles of different heights and a slow drift.
std::unique_ptr<ks::WorkState> FullState() {
    auto state = std::make_unique<ks::WorkState>();
    state->pointCount = ks::kMaxPoints;
    state->samplingFrequency = 16.0;
    state->decimationWidth = 8;
    state->params.filterTimeConstant = 500;
    state->params.upMin = 1.0;
    state->chromatogramLoaded = true;
    // Integer division makes the drift a staircase, from 0 up to 64 at the last point.
    for (int i = 1; i <= ks::kMaxPoints; ++i)
        state->workSignal[i] = static_cast<std::int16_t>(i / 512);
    for (int p = 0; p < 255; ++p) {
        // Starts lie 128 points apart and the widest base spans 78, so triangles never overlap.
        // The last starts at 32552 and ends at 32620, inside the signal.
        const int at = 40 + p * 128;
        const int half = 20 + p % 20;
        // Height is half * step: 300 for p = 0, and at most 39 * 21 = 819, at p = 139, so the sums
        // stay far below the 16-bit limit.
        const int step = 15 + p % 7;
        for (int j = 0; j <= half; ++j) {
            state->workSignal[at + j] =
                static_cast<std::int16_t>(state->workSignal[at + j] + j * step);
            // Mirrors the rising side. At j == half both writes reach the same apex point, so this
            // one adds 0 there; otherwise the apex would be twice as high.
            state->workSignal[at + 2 * half - j] = static_cast<std::int16_t>(
                state->workSignal[at + 2 * half - j] + (j < half ? j * step : 0));
        }
    }
    return state;
}

void BM_DetectExtremumClassify(benchmark::State& bs) {
    auto state = FullState();
    ks::ScriptedPrompts prompts;
    for (auto _ : bs) {
        ks::DetectPeaks(*state, prompts);
        ks::ExtremumStep(*state);
        ks::ClassifyGroups(state->peaks);
        benchmark::DoNotOptimize(state->peaks.markCount);
    }
    // Looks at the last iteration's count, outside the timing, so that a changed detector or
    // signal gives an error instead of a time for different work.
    if (state->peaks.markCount != 255) bs.SkipWithError("fixture does not give 255 peaks");
}
BENCHMARK(BM_DetectExtremumClassify);

void BM_PlainPass(benchmark::State& bs) {
    auto state = FullState();
    for (auto _ : bs) {
        long long sum = 0;
        for (int i = 1; i <= state->pointCount; ++i) {
            sum += state->workSignal[i];
            // Forces the running sum to exist after each point, which keeps the compiler from
            // folding or vectorising the loop that serves as the yardstick.
            benchmark::DoNotOptimize(sum);
        }
    }
}
BENCHMARK(BM_PlainPass);

}  // namespace

namespace {

void BM_DetectOnly(benchmark::State& bs) {
    auto state = FullState();
    ks::ScriptedPrompts prompts;
    for (auto _ : bs) {
        ks::DetectPeaks(*state, prompts);
        benchmark::DoNotOptimize(state->peaks.markCount);
    }
}
BENCHMARK(BM_DetectOnly);

void BM_ExtremumOnly(benchmark::State& bs) {
    auto state = FullState();
    ks::ScriptedPrompts prompts;
    // The marks are needed before the extremum step but are made once, untimed. Later iterations
    // therefore work on peaks the step has already handled.
    ks::DetectPeaks(*state, prompts);
    for (auto _ : bs) {
        ks::ExtremumStep(*state);
        benchmark::DoNotOptimize(state->peaks[1].apex);
    }
}
BENCHMARK(BM_ExtremumOnly);

}  // namespace
