// "Авто+" against "Авто" on the same full signal of 32768 points: the noise
// estimate and the persistence tests should keep it within twice the time of
// "Авто" itself.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/prompts.h"
#include "core/work_state.h"
#include "marking/marking.h"

namespace {

// 32768 points at 10 Hz, Tf 100 ms: a slow drift, noise of about 3 units
// from a fixed generator, and 200 Gaussian peaks of several heights and widths.
std::unique_ptr<ks::WorkState> NoisyFullState(ks::MarkingMethod method, double noise = 3.0) {
    auto state = std::make_unique<ks::WorkState>();
    state->pointCount = ks::kMaxPoints;
    state->samplingFrequency = 10.0;
    state->decimationWidth = 1;
    state->params.filterTimeConstant = 100;
    state->params.upMin = 0.2;
    state->params.markingMethod = method;
    state->chromatogramLoaded = true;
    unsigned long long x = 88172645463325252ULL;
    auto uniform = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<double>(x >> 11) / 9007199254740992.0;
    };
    for (int i = 1; i <= ks::kMaxPoints; ++i) {
        double v = i / 256.0 + noise * (uniform() + uniform() + uniform() - 1.5) * 2.0;
        const int p = (i - 80) / 160;
        const double at = 80 + p * 160.0, width = 4 + p % 9, height = 200 + 150 * (p % 13);
        v += height * std::exp(-0.5 * std::pow((i - at) / width, 2));
        state->workSignal[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
    }
    return state;
}

// Arg 0: the noisy signal; arg 1: the same peaks without noise, where "Авто"
// idles fastest.
void BM_DetectAuto(benchmark::State& bs) {
    auto state = NoisyFullState(ks::MarkingMethod::Auto, bs.range(0) ? 0.0 : 3.0);
    ks::ScriptedPrompts prompts;
    for (auto _ : bs) {
        ks::DetectPeaks(*state, prompts);
        benchmark::DoNotOptimize(state->peaks.markCount);
    }
}
BENCHMARK(BM_DetectAuto)->Arg(0)->Arg(1);

void BM_DetectAutoPlus(benchmark::State& bs) {
    auto state = NoisyFullState(ks::MarkingMethod::AutoPlus, bs.range(0) ? 0.0 : 3.0);
    ks::ScriptedPrompts prompts;
    for (auto _ : bs) {
        ks::DetectPeaksPlus(*state, prompts);
        benchmark::DoNotOptimize(state->peaks.markCount);
    }
    bs.counters["peaks"] = state->peaks.markCount;
}
BENCHMARK(BM_DetectAutoPlus)->Arg(0)->Arg(1);

}  // namespace
