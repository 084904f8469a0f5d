#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "marking/parameter_proposal.h"
#include "signal_fixture.h"

namespace ks {
namespace {

constexpr double kUnitMv = 10000.0 / 2097152.0;

// Deterministic normal noise (xorshift, Box-Muller).
struct Noise {
    unsigned long long x;
    double Next() {
        auto bits = [this] {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            return (static_cast<double>(x >> 11) + 0.5) / 9007199254740992.0;
        };
        const double u1 = bits(), u2 = bits();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
};

// A run at 10 Hz whose points hold `width` samples each (Tf = 100 x width
// ms): noise of deviation `sigma`, and Gaussian peaks of 100 sigma with the
// given widths at half height (in points), 400 points apart.
struct NoisyRun {
    double sigma;
    int width;
    std::vector<double> halfWidths;
    int n = 4000;
    int durationSeconds = 0;  // of the recording; 0: the signal's own
};

std::unique_ptr<WorkState> StateOf(const NoisyRun& r) {
    auto state = test::FlatState(r.n);
    state->samplingFrequency = 10.0;
    state->decimationWidth = r.width;
    state->params.filterTimeConstant = static_cast<std::int16_t>(100 * r.width);
    state->durationSeconds = r.durationSeconds ? r.durationSeconds : r.n * r.width / 10;
    Noise noise{12345};
    std::vector<double> v(static_cast<std::size_t>(r.n) + 1);
    for (auto& y : v) y = r.sigma * noise.Next();
    int at = 400;
    for (double fwhm : r.halfWidths) {
        const double dev = fwhm / 2.3548;
        for (int i = 1; i <= r.n; ++i) {
            const double x = (i - at) / dev;
            v[static_cast<std::size_t>(i)] += 100 * r.sigma * std::exp(-0.5 * x * x);
        }
        at += 400;
    }
    for (int i = 1; i <= r.n; ++i)
        state->workSignal[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(v[static_cast<std::size_t>(i)]));
    return state;
}

// Each row worked by hand from the rule: Up min is 10 times the baseline
// noise (times sqrt(old / new width) when points are to hold fewer samples),
// Tf gives the narrowest peak 8 points at half height, at least as many
// samples a point as fit the recording into 32000 points.
TEST(ProposeParameters, TfFromTheNarrowestPeakUpMinFromTheNoise) {
    const struct {
        const char* name;
        NoisyRun run;
        int tf;
        double noiseUnits;  // per point, at the present width
        double upMinUnits;
        double narrowestSeconds;
    } cases[] = {
        {"narrowest 24 points: 3 samples a point", {4, 1, {60, 24, 40}}, 300, 4, 40, 2.4},
        {"noise four times: Up min four times", {16, 1, {60, 24, 40}}, 300, 16, 160, 2.4},
        {"8 samples a point, narrowest 4 points: 4 samples, more noise",
         {4, 8, {12, 4, 8}},
         400,
         4,
         40 * std::sqrt(2.0),
         3.2},
        {"no peak: the width stays", {4, 2, {}}, 200, 4, 40, 0},
        {"a long recording needs 7 samples a point",
         {4, 1, {60, 24, 40}, 4000, 20000},
         700,
         4,
         40,
         2.4},
    };
    for (const auto& c : cases) {
        auto state = StateOf(c.run);
        const ParameterProposal p = ProposeParameters(*state);
        ASSERT_TRUE(p.valid) << c.name;
        EXPECT_EQ(p.tf, c.tf) << c.name;
        EXPECT_NEAR(p.noiseMv, c.noiseUnits * kUnitMv, 0.2 * c.noiseUnits * kUnitMv) << c.name;
        EXPECT_NEAR(p.upMin, c.upMinUnits * kUnitMv, 0.2 * c.upMinUnits * kUnitMv) << c.name;
        EXPECT_NEAR(p.narrowestWidth, c.narrowestSeconds, 0.1 * c.narrowestSeconds + 1e-9)
            << c.name;
        // The stretch of baseline lies clear of every peak.
        for (int at = 400; at < 400 * (1 + static_cast<int>(c.run.halfWidths.size())); at += 400)
            EXPECT_TRUE(p.noiseTo < at - 40 || p.noiseFrom > at + 40) << c.name;
    }
}

TEST(ProposeParameters, IsAskedAboutThenApplied) {
    auto state = StateOf({4, 1, {60, 24, 40}});
    state->params.methodName = "m1";
    const ParameterProposal p = ProposeParameters(*state);
    const std::string q = ProposalQuestion(*state, p);
    EXPECT_EQ(q.rfind("Шум базовой линии на участке "_cp, 0), 0u) << Utf8(q);
    EXPECT_NE(q.find("Самый узкий пик: 1.33 мин, ширина на половине высоты 2."_cp),
              std::string::npos)
        << Utf8(q);
    EXPECT_NE(q.find("Предлагается: Тф = 300 мс, Up min = 0."_cp), std::string::npos) << Utf8(q);
    const std::string tail = " мВ. Применить?"_cp;
    EXPECT_EQ(q.substr(q.size() - tail.size()), tail) << Utf8(q);
    EXPECT_EQ(state->params.filterTimeConstant, 100);  // nothing changed by asking

    ApplyProposal(*state, p);
    EXPECT_EQ(state->params.filterTimeConstant, 300);
    EXPECT_DOUBLE_EQ(state->params.upMin, p.upMin);
    EXPECT_EQ(state->params.methodName, "?");
}

TEST(ProposeParameters, TooShortASignalIsNotJudged) {
    auto state = StateOf({4, 1, {}, 40});
    const ParameterProposal p = ProposeParameters(*state);
    EXPECT_FALSE(p.valid);
    ApplyProposal(*state, p);
    EXPECT_EQ(state->params.filterTimeConstant, 100);
    EXPECT_EQ(ProposalRefusal(), "Запись слишком коротка для подбора параметров."_cp);
}

}  // namespace
}  // namespace ks
