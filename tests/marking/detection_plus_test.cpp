#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/prompts.h"
#include "marking/marking.h"
#include "marking/parameter_proposal.h"
#include "signal_fixture.h"
#include "support/case_name.h"

namespace ks {
namespace {

constexpr double kUnitMv = 10000.0 / 2097152.0;  // one signal unit at scale 1

// A loaded, flat chromatogram at 10 Hz with Tf 100 ms: Wmin = 10 points, so
// "Авто+" takes differences over 5 points and a flat run of 10 stops a rise.
std::unique_ptr<WorkState> PlusState(int n, double upMinMv) {
    auto state = test::FlatState(n);
    state->samplingFrequency = 10.0;
    state->params.filterTimeConstant = 100;
    state->params.upMin = upMinMv;
    state->params.markingMethod = MarkingMethod::AutoPlus;
    return state;
}

// Gaussian noise of deviation sigma from a fixed seed (xorshift and
// Box-Muller), the same on every machine.
class Noise {
  public:
    explicit Noise(unsigned long long seed) : x_(seed * 2654435761ULL + 1) {}
    double Next(double sigma) {
        const double u1 = (static_cast<double>(Bits() >> 11) + 0.5) / 9007199254740992.0;
        const double u2 = (static_cast<double>(Bits() >> 11) + 0.5) / 9007199254740992.0;
        return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

  private:
    unsigned long long Bits() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 7;
        x_ ^= x_ << 17;
        return x_;
    }
    unsigned long long x_;
};

// The signal as reals, rounded into the work signal at the end.
struct Shape {
    std::vector<double> v;
    explicit Shape(int n) : v(static_cast<std::size_t>(n) + 1, 0.0) {}
    void Gauss(double at, double height, double width) {
        for (std::size_t i = 1; i < v.size(); ++i) {
            const double x = (static_cast<double>(i) - at) / width;
            if (std::abs(x) < 8) v[i] += height * std::exp(-0.5 * x * x);
        }
    }
    void AddNoise(double sigma, unsigned long long seed, int from = 1, int to = 1 << 30) {
        Noise noise(seed);
        for (std::size_t i = 1; i < v.size(); ++i) {
            const double e = noise.Next(sigma);
            if (static_cast<int>(i) >= from && static_cast<int>(i) <= to) v[i] += e;
        }
    }
    void Into(WorkState& state) const {
        for (std::size_t i = 1; i < v.size(); ++i)
            state.workSignal[i] = static_cast<std::int16_t>(std::lround(v[i]));
    }
};

// The shape detected with "Авто+" (Up min in mV) on a state of its length.
std::unique_ptr<WorkState> Detected(const Shape& shape, double upMinMv) {
    auto state = PlusState(static_cast<int>(shape.v.size()) - 1, upMinMv);
    shape.Into(*state);
    ScriptedPrompts prompts;
    DetectPeaksPlus(*state, prompts);
    return state;
}

// A broad peak (height 3000, deviation 50 points, apex 1000) whose falling
// flank stops for a flat, noisy step 40 points past the apex and then goes
// on down: the step is no end, the peak is marked down to its foot.
struct StepCase {
    std::string name;
    int stepLength;
    double noise;
};

class BroadPeakWithFlatStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(BroadPeakWithFlatStep, IsNotCutAtTheStep) {
    const StepCase& c = GetParam();
    const int n = 2500, apex = 1000, stepAt = apex + 40;
    Shape shape(n);
    auto g = [](double x) { return 3000.0 * std::exp(-0.5 * x * x / 2500.0); };
    for (int i = 1; i <= n; ++i) {
        const int x = i - apex;
        double y = g(x);
        if (i >= stepAt && i < stepAt + c.stepLength) y = g(stepAt - apex);
        if (i >= stepAt + c.stepLength) y = g(x - c.stepLength);
        shape.v[static_cast<std::size_t>(i)] = y;
    }
    shape.AddNoise(c.noise, 7);
    auto state = PlusState(n, 1.0);
    shape.Into(*state);
    ScriptedPrompts prompts;
    DetectPeaksPlus(*state, prompts);
    ExtremumStep(*state);

    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 1);
    EXPECT_LT(t[1].start, apex - 120);
    EXPECT_GT(t[1].end, stepAt + c.stepLength + 110);
    EXPECT_NEAR(t[1].apex, apex, 5);
    EXPECT_TRUE(prompts.said.empty());
}

INSTANTIATE_TEST_SUITE_P(DetectPeaksPlus, BroadPeakWithFlatStep,
                         ::testing::Values(StepCase{"short_step", 12, 3.0},
                                           StepCase{"long_step", 30, 3.0},
                                           StepCase{"short_step_quiet", 12, 0.5}),
                         test::CaseName{});

// After a dip the signal comes back to an exactly flat stretch, and only
// then a peak rises: the dip is no part of the peak, and the peak is
// positive. Noise everywhere but on the flat stretch.
TEST(DetectPeaksPlus, DipThenExactlyFlatThenPeakIsNotMergedAndPositive) {
    const int n = 1500;
    Shape shape(n);
    for (int i = 300; i <= 400; ++i)
        shape.v[static_cast<std::size_t>(i)] = -600.0 * (1.0 - std::abs(i - 350) / 50.0);
    shape.Gauss(700, 1500, 20);
    shape.AddNoise(2.0, 11, 1, 399);
    shape.AddNoise(2.0, 12, 601, n);
    auto state = Detected(shape, 1.0);
    ExtremumStep(*state);

    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 1);
    EXPECT_GE(t[1].start, 600);
    EXPECT_NEAR(t[1].apex, 700, 3);
    EXPECT_GT(t[1].extremum, 1400);
}

// Polarity of a hand-made mark over the same dip, flat stretch and peak
// (what a detector that keeps rising over the flat stretch marks): the
// midpoint lies on the flat stretch, level with the boundaries, so "Авто"
// calls it negative with its apex at the dip; against the chord it is the
// peak it mostly is. A plain dip stays negative either way.
TEST(ExtremumStep, PolarityAgainstTheChordWithAutoPlus) {
    const struct {
        const char* name;
        MarkingMethod method;
        int start, end;
        int apex;
    } cases[] = {
        {"Авто, midpoint on the flat", MarkingMethod::Auto, 290, 790, 350},
        {"Авто+, chord", MarkingMethod::AutoPlus, 290, 790, 700},
        {"Авто+, a dip alone", MarkingMethod::AutoPlus, 290, 450, 350},
    };
    for (const auto& c : cases) {
        auto state = PlusState(1000, 1.0);
        Shape shape(1000);
        for (int i = 300; i <= 400; ++i)
            shape.v[static_cast<std::size_t>(i)] = -600.0 * (1.0 - std::abs(i - 350) / 50.0);
        shape.Gauss(700, 1500, 20);
        shape.Into(*state);
        state->params.markingMethod = c.method;
        state->peaks.markCount = 1;
        state->peaks[1].start = static_cast<std::uint16_t>(c.start);
        state->peaks[1].end = static_cast<std::uint16_t>(c.end);
        ExtremumStep(*state);
        EXPECT_EQ(state->peaks[1].apex, c.apex) << c.name;
    }
}

// White noise of several levels over a slow drift, with five peaks 25 times
// the noise high and Up min at 10 times it: the thresholds follow the noise
// (the spread of 5-point differences of white noise is sqrt(2) sigma), and
// the same five peaks are found at every level, nothing else.
struct NoiseCase {
    std::string name;
    double sigma;
};

class ThresholdsFollowTheNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(ThresholdsFollowTheNoise, AndFindTheSamePeaks) {
    const NoiseCase& c = GetParam();
    const int n = 4000;
    Shape shape(n);
    for (int i = 1; i <= n; ++i) shape.v[static_cast<std::size_t>(i)] = 0.05 * i;
    for (int p = 1; p <= 5; ++p) shape.Gauss(600.0 * p, 25 * c.sigma, 15);
    shape.AddNoise(c.sigma, 3);
    auto state = PlusState(n, 10 * c.sigma * kUnitMv);
    shape.Into(*state);

    const NoiseThresholds th = ComputeNoiseThresholds(*state);
    const double expected = std::sqrt(2.0 * (c.sigma * c.sigma + 1.0 / 12));  // with rounding
    EXPECT_NEAR(th.sigma, expected, 0.15 * expected);
    EXPECT_DOUBLE_EQ(th.startSlope, 4 * th.sigma);
    EXPECT_DOUBLE_EQ(th.endSlope, 1.5 * th.sigma);
    EXPECT_NEAR(th.center, 5 * 0.05, 0.2 * th.sigma + 0.1);

    ScriptedPrompts prompts;
    DetectPeaksPlus(*state, prompts);
    ExtremumStep(*state);
    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 5);
    for (int p = 1; p <= 5; ++p) EXPECT_NEAR(t[Ix(p)].apex, 600 * p, 6) << p;

    // Up min is only the height test: the thresholds do not move with it.
    state->params.upMin *= 100;
    EXPECT_DOUBLE_EQ(ComputeNoiseThresholds(*state).sigma, th.sigma);
}

INSTANTIATE_TEST_SUITE_P(DetectPeaksPlus, ThresholdsFollowTheNoise,
                         ::testing::Values(NoiseCase{"sigma_1", 1}, NoiseCase{"sigma_4", 4},
                                           NoiseCase{"sigma_16", 16}, NoiseCase{"sigma_64", 64}),
                         test::CaseName{});

// The height test is taken above the chord between the boundaries: on a
// baseline falling 2 units a point, a bump lower than Up min stands above its
// lower boundary by much of the fall across it, and is still no peak.
TEST(DetectPeaksPlus, HeightIsTakenAboveTheChord) {
    const struct {
        const char* name;
        double height;
        int peaks;
    } cases[] = {
        {"bump below Up min", 40, 0},
        {"bump above Up min", 90, 1},
    };
    for (const auto& c : cases) {
        const int n = 2000;
        Shape shape(n);
        for (int i = 1; i <= n; ++i) shape.v[static_cast<std::size_t>(i)] = 10000 - 2.0 * i;
        shape.Gauss(1000, c.height, 8);
        shape.AddNoise(0.5, 31);
        auto state = Detected(shape, 60 * kUnitMv);
        const PeakTable& t = state->peaks;
        ASSERT_EQ(t.markCount, c.peaks) << c.name;
        if (c.peaks == 1) {
            EXPECT_NEAR(t[1].apex, 1000, 4) << c.name;
            // The apex - lower boundary test would have taken the low bump.
            EXPECT_GT(t[1].startLevel - t[1].endLevel, 20) << c.name;
        }
    }
}

// Two peaks with a valley between them: the rise out of the valley ends the
// first at once at the valley's lowest point, the second starts beside it,
// and they form a group.
TEST(DetectPeaksPlus, ValleyEndsAPeakAtOnceAndTheNextStartsBesideIt) {
    const int n = 1000;
    Shape shape(n);
    shape.Gauss(400, 1000, 15);
    shape.Gauss(470, 800, 15);
    shape.AddNoise(2.0, 5);
    auto state = Detected(shape, 1.0);
    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 2);
    EXPECT_EQ(test::Kinds(t), "BE");
    EXPECT_EQ(t[2].start, t[1].end + 1);
    const auto valley =
        std::min_element(state->workSignal.begin() + 420, state->workSignal.begin() + 450) -
        state->workSignal.begin();
    EXPECT_NEAR(t[1].end, valley, 3);
}

// A peak whose fall runs on into a dip under the baseline (a system peak
// recovering slowly), and a peak on the recovery: the recovery is no part of
// it, it starts where the recovery is slowest, past the dip's bottom. A
// shoulder on the front of a peak rises the same way out of a valley, but
// above the baseline: it stays in the peak, which starts beside the valley.
TEST(DetectPeaksPlus, RiseOutOfAValley) {
    const struct {
        const char* name;
        double firstAt, dip, shoulder, secondAt;
        int startFrom, startTo;  // of the second peak; 0: beside the valley
    } cases[] = {
        {"recovery of a dip", 300, -2000, 0, 420, 375, 395},
        {"shoulder above the baseline", 360, 0, 600, 424, 0, 0},
    };
    for (const auto& c : cases) {
        const int n = 1000;
        Shape shape(n);
        shape.Gauss(c.firstAt, 1000, 10);
        for (int i = 1; i <= n; ++i) {
            const double x = i - 355.0;
            shape.v[static_cast<std::size_t>(i)] +=
                c.dip * (x < 0 ? std::exp(-0.5 * x * x / 36) : std::exp(-x / 40));
        }
        shape.Gauss(400, c.shoulder, 8);
        shape.Gauss(c.secondAt, 3000, 8);
        shape.AddNoise(1.0, 41);
        auto state = Detected(shape, 1.0);
        const PeakTable& t = state->peaks;
        ASSERT_EQ(t.markCount, 2) << c.name;
        EXPECT_NEAR(t[2].apex, c.secondAt, 3) << c.name;
        if (c.startFrom == 0) {
            EXPECT_EQ(t[2].start, t[1].end + 1) << c.name;
        } else {
            EXPECT_GE(t[2].start, c.startFrom) << c.name;
            EXPECT_LE(t[2].start, c.startTo) << c.name;
        }
    }
}

// A rise that turns flat for longer than the minimum width and then falls
// is still one peak: a top cut off flat (a steep fall after it) and the
// rounded top of a broad, low peak (a fall that lasts).
TEST(DetectPeaksPlus, FlatTopFollowedByAFallIsOnePeak) {
    const struct {
        const char* name;
        double height, width, clip;
    } cases[] = {
        {"cut off flat", 3000, 20, 2000},
        {"broad rounded top", 1000, 150, 1e9},
    };
    for (const auto& c : cases) {
        const int n = 2000;
        Shape shape(n);
        shape.Gauss(1000, c.height, c.width);
        for (double& y : shape.v) y = std::min(y, c.clip);
        shape.AddNoise(3.0, 21);
        auto state = Detected(shape, 1.0);
        const PeakTable& t = state->peaks;
        ASSERT_EQ(t.markCount, 1) << c.name;
        EXPECT_LT(t[1].start, 1000 - 1.5 * c.width) << c.name;
        EXPECT_GT(t[1].end, 1000 + 1.5 * c.width) << c.name;
    }
}

// A rise to a plateau is a peak when the plateau falls back (a top cut off
// flat). When it falls back less than halfway, or on deeper below the foot
// than the plateau stands above it, the rise was a step of the baseline (then
// another step, or a dip), and there is no peak. A top off-scale from the
// point after a valley rose from the valley, not from its own first point.
TEST(DetectPeaksPlus, PlateauThenAFall) {
    enum Kind { kStepThenDip, kStepThenStepDown, kOffScale };
    const struct {
        const char* name;
        Kind kind;
        int peaks;
    } cases[] = {
        {"step up, flat, then a deep dip", kStepThenDip, 0},
        {"step up, flat, then a third of it down", kStepThenStepDown, 0},
        {"off-scale top straight out of a valley", kOffScale, 2},
    };
    for (const auto& c : cases) {
        const int n = 1200;
        Shape shape(n);
        if (c.kind == kOffScale) shape.Gauss(300, 1000, 10);
        auto sigmoid = [](double x) { return 1 / (1 + std::exp(-x / 10)); };
        for (int i = 1; i <= n; ++i) {
            double& y = shape.v[static_cast<std::size_t>(i)];
            if (c.kind == kStepThenDip)
                y = 100 * sigmoid(i - 300) - 3000 * std::exp(-0.5 * (i - 700) * (i - 700) / 225.0);
            else if (c.kind == kStepThenStepDown)
                y = 1000 * sigmoid(i - 300) - 300 * sigmoid(i - 700);
            else if (i >= 330)
                y = i < 360 ? 3000 : y + 3000 * std::exp(-(i - 360) / 10.0);
        }
        // The steps are quantised only, as a quiet detector gives them;
        // off-scale, the top is exactly flat.
        if (c.kind == kOffScale) {
            shape.AddNoise(1.0, 51, 1, 329);
            shape.AddNoise(1.0, 52, 360, n);
        }
        auto state = Detected(shape, 1.0);
        const PeakTable& t = state->peaks;
        ASSERT_EQ(t.markCount, c.peaks) << c.name;
        if (c.peaks == 0) continue;
        EXPECT_EQ(t[2].start, t[1].end + 1) << c.name;
        EXPECT_GT(t[2].end, 380) << c.name;
    }
}

// Tails: a long exponential tail (time constant 150 points) ends the peak
// once its fall is 0.4 % of the peak's steepest, some 830 points on and a
// few more to see it last, though it stays steeper than the noise band
// until about 1020 points on; a peak still falling at the last point is
// marked up to it once it has fallen halfway, and not before.
TEST(DetectPeaksPlus, TailsEndThePeak) {
    const struct {
        const char* name;
        int n;
        double apexAt;
        int peaks;
        int endFrom, endTo;
    } cases[] = {
        {"long tail within the recording", 3000, 500, 1, 1300, 1450},
        {"still falling at the end", 700, 500, 1, 700, 700},
        {"barely falling at the end", 700, 690, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Shape shape(c.n);
        for (int i = 1; i <= c.n; ++i) {
            const double x = i - c.apexAt;
            shape.v[static_cast<std::size_t>(i)] =
                x < 0 ? 20000 * std::exp(-0.5 * x * x / 400) : 20000 * std::exp(-x / 150);
        }
        shape.AddNoise(0.5, 17);
        auto state = Detected(shape, 1.0);
        const PeakTable& t = state->peaks;
        ASSERT_EQ(t.markCount, c.peaks) << c.name;
        if (c.peaks == 0) continue;
        EXPECT_GE(t[1].end, c.endFrom) << c.name;
        EXPECT_LE(t[1].end, c.endTo) << c.name;
    }
}

// 300 qualifying peaks: the first 255 are marked and the analyst is warned
// where marking stopped, as "Авто" warns.
TEST(DetectPeaksPlus, ThreeHundredPeaksStopAt255WithTheWarning) {
    const int n = 30200;
    Shape shape(n);
    for (int p = 0; p < 300; ++p) shape.Gauss(100.0 + 100.0 * p, 500, 5);
    shape.AddNoise(1.0, 9);
    auto state = PlusState(n, 1.0);
    shape.Into(*state);
    ScriptedPrompts prompts;
    DetectPeaksPlus(*state, prompts);
    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 255);
    EXPECT_NEAR(t[255].apex, 100 + 100 * 254, 2);
    const std::string note = MarkingLimitText(*state, t[255].end);
    EXPECT_EQ(state->markingLimitNote, note);
    ASSERT_EQ(prompts.said.size(), 1u);
    EXPECT_EQ(prompts.said[0].kind, 'W');
    EXPECT_EQ(prompts.said[0].text, note);
    EXPECT_NE(note.find("Найдено больше 255 пиков: разметка остановлена на 42."_cp),
              std::string::npos);

    // Up to 255 peaks nothing is said.
    for (int i = 25560; i <= n; ++i) state->workSignal[Ix(i)] = 0;
    prompts.said.clear();
    DetectPeaksPlus(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, 255);
    EXPECT_TRUE(prompts.said.empty());
    EXPECT_TRUE(state->markingLimitNote.empty());
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// Any signal, however wild (full-scale jumps, flat runs, a few points, Tf
// from 1 ms to 10 s): the marks lie inside the signal in order, each with
// start < end and the apex inside, and the proposal stays within its ranges.
TEST(DetectPeaksPlus, AnySignalGivesOrderedMarksInsideIt) {
    unsigned long long x = 0x9E3779B97F4A7C15ULL;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int round = 0; round < 300; ++round) {
        const int n = round < 20 ? round + 1 : static_cast<int>(next() % kMaxPoints) + 1;
        auto state = PlusState(n, static_cast<double>(next() % 1000) / 100.0);
        state->params.filterTimeConstant = static_cast<std::int16_t>(1 + next() % 10000);
        const int kind = static_cast<int>(next() % 4);
        int v = 0;
        for (int i = 1; i <= n; ++i) {
            const unsigned long long r = next();
            if (kind == 0) v = static_cast<int>(r % 65536) - 32768;  // full scale
            if (kind == 1) v = std::clamp(v + static_cast<int>(r % 41) - 20, -32768, 32767);
            if (kind == 2 && r % 50 == 0) v = static_cast<int>(r % 2001) - 1000;  // steps
            if (kind == 3) v = (i / 37) % 2 ? 30000 : -30000;                     // square
            state->workSignal[Ix(i)] = static_cast<std::int16_t>(v);
        }
        ScriptedPrompts prompts;
        DetectPeaksPlus(*state, prompts);
        ExtremumStep(*state);
        const PeakTable& t = state->peaks;
        ASSERT_LE(t.markCount, kMaxPeaks) << round;
        for (int i = 1; i <= t.markCount; ++i) {
            ASSERT_GE(t[Ix(i)].start, 1) << round;
            ASSERT_LT(t[Ix(i)].start, t[Ix(i)].end) << round;
            ASSERT_LE(t[Ix(i)].end, n) << round;
            ASSERT_GE(t[Ix(i)].apex, t[Ix(i)].start) << round;
            ASSERT_LE(t[Ix(i)].apex, t[Ix(i)].end) << round;
            if (i > 1) {
                ASSERT_GT(t[Ix(i)].start, t[Ix(i - 1)].end) << round;
            }
        }
        const ParameterProposal p = ProposeParameters(*state);
        if (p.valid) {
            EXPECT_GE(p.tf, 1) << round;
            EXPECT_GE(p.upMin, 0) << round;
            EXPECT_LE(p.noiseTo, n) << round;
        }
    }
}

}  // namespace
}  // namespace ks
