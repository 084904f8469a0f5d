// One synthesis of a 16-peak group behind a 16384-point chromatogram (the
// scratch area cleared and 32 components added, each over +- 4 widths),
// against one pass over the 32768 points of the signal as the load's offset
// correction makes it. Every slider step runs a synthesis, so it should stay
// within 20 passes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

#include "core/numbers.h"
#include "core/prompts.h"
#include "core/work_state.h"
#include "model/peak_model.h"

namespace {

constexpr int kPoints = 16384;

std::unique_ptr<ks::WorkState> GroupOf16() {
    auto s = std::make_unique<ks::WorkState>();
    s->pointCount = kPoints;
    auto& t = s->peaks;
    t.markCount = ks::kMaxGroupMembers;
    for (int p = 1; p <= ks::kMaxGroupMembers; ++p) {
        const auto k = static_cast<std::size_t>(p);
        t[k].start = static_cast<std::uint16_t>(4000 + 60 * p - 30);
        t[k].apex = static_cast<std::uint16_t>(4000 + 60 * p);
        t[k].end = static_cast<std::uint16_t>(4000 + 60 * p + 30);
        t[k].kind = p == 1 ? 'B' : (p == ks::kMaxGroupMembers ? 'E' : 'G');
        s->workSignal[t[k].apex] = static_cast<std::int16_t>(2000 + 300 * p);
    }
    return s;
}

void BM_PeakGroupSynthesis(benchmark::State& bs) {
    auto s = GroupOf16();
    const ks::GroupModel model = ks::InitialModel(*s, 1, ks::kMaxGroupMembers, false);
    ks::SilentPrompts prompts;
    for (auto _ : bs) {
        benchmark::DoNotOptimize(ks::Synthesize(*s, model, prompts));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PeakGroupSynthesis)->Unit(benchmark::kMicrosecond);

void BM_SignalPassOnce(benchmark::State& bs) {
    auto s = GroupOf16();
    auto out = std::make_unique<std::array<std::int16_t, ks::kMaxPoints + 1>>();
    for (auto _ : bs) {
        const int z = s->workSignal[8];
        for (int p = 1; p <= ks::kMaxPoints; ++p)
            (*out)[static_cast<std::size_t>(p)] = ks::ClampTrunc16(
                static_cast<double>(s->workSignal[static_cast<std::size_t>(p)]) - z);
        benchmark::DoNotOptimize(out->data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SignalPassOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
