#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "core/prompts.h"
#include "marking/marking.h"
#include "signal_fixture.h"
#include "support/case_name.h"

namespace ks {
namespace {

using test::FlatState;
using test::Kinds;
using test::Put;
using test::Triangle;

void PutVector(WorkState& state, int at, const std::vector<int>& values) {
    for (int v : values) state.workSignal[at++] = static_cast<std::int16_t>(v);
}

// The idle scan finds the step a point at a time would: at every place in
// a group of eight and near the end, for steps beyond 16 bits and for bounds
// at and beyond the ends of the 16-bit range.
TEST(DetectPeaks, IdleScanFindsTheFirstStepAboveTheBound) {
    std::mt19937 gen(11);
    const int bounds[] = {-65537, -32769, -32768, -1, 0, 5, 32765, 32766, 32767, 65536};
    const int spreads[] = {3, 300, 32767};
    for (int round = 0; round < 400; ++round) {
        std::vector<std::int16_t> s(64);
        const int spread = spreads[round % 3];
        for (auto& v : s)
            v = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-spread, spread)(gen));
        const int from = std::uniform_int_distribution<int>(0, 20)(gen);
        const int last = std::uniform_int_distribution<int>(from, 62)(gen);
        const int above = bounds[round % 10];
        int expected = from;
        while (expected <= last && s[expected + 1] - s[expected] <= above) ++expected;
        EXPECT_EQ(FirstStepAbove(s.data(), from, last, above), expected)
            << "round " << round << " bound " << above;
    }
    // Steps of the whole range either way.
    std::vector<std::int16_t> s(40, 0);
    s[12] = -32768;
    s[13] = 32767;
    s[14] = -32768;  // steps of 65535, -65535, 32768
    EXPECT_EQ(FirstStepAbove(s.data(), 1, 38, 32766), 12);
    EXPECT_EQ(FirstStepAbove(s.data(), 1, 38, 32767), 12);
    EXPECT_EQ(FirstStepAbove(s.data(), 1, 38, 65534), 12);
    EXPECT_EQ(FirstStepAbove(s.data(), 1, 38, 65535), 39);
    EXPECT_EQ(FirstStepAbove(s.data(), 13, 38, -32768), 14);
    EXPECT_EQ(FirstStepAbove(s.data(), 13, 38, 32767), 14);
    EXPECT_EQ(FirstStepAbove(s.data(), 13, 38, 32768), 39);
}

TEST(DetectPeaks, SingleTriangleBoundariesApexAndDetectionLevels) {
    auto state = FlatState(1000);
    // A slow hump before the peak (2 units a point, below T1) so that the
    // level 9 points before the start (20) differs from the one at it (2).
    for (int i = 60; i <= 80; ++i) state->workSignal[i] = static_cast<std::int16_t>((i - 60) * 2);
    for (int i = 80; i <= 99; ++i) state->workSignal[i] = static_cast<std::int16_t>((100 - i) * 2);
    Triangle(*state, 100, 30, 10);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);

    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 1);
    EXPECT_EQ(t[1].start, 99);
    EXPECT_EQ(t[1].end, 159);
    EXPECT_EQ(t[1].apex, 130);
    EXPECT_EQ(t[1].extremum, 300);
    EXPECT_EQ(t[1].startLevel, 20);
    EXPECT_EQ(t[1].endLevel, 10);
    EXPECT_EQ(t[1].kind, 'M');
    EXPECT_TRUE(prompts.said.empty());
}

TEST(DetectPeaks, StartLevelIsPointOneNearTheBeginning) {
    auto state = FlatState(200);
    Put(*state, 1, {-3, 0, 0, 0});
    Triangle(*state, 5, 30, 10);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    ASSERT_EQ(state->peaks.markCount, 1);
    EXPECT_EQ(state->peaks[1].start, 4);
    EXPECT_EQ(state->peaks[1].startLevel, -3);
}

TEST(DetectPeaks, NothingSteeperThanTheStartThresholdGivesNoPeaks) {
    // Up min 1 mV gives T1 = 2.097 units a point: a rise of 2 a point is no start.
    auto state = FlatState(1000);
    for (int i = 1; i <= 1000; ++i) state->workSignal[i] = static_cast<std::int16_t>(2 * i % 400);
    state->peaks.markCount = 7;  // a previous marking is replaced
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, 0);

    auto tiny = FlatState(3);
    Put(*tiny, 1, {0, 1000, 0});
    DetectPeaks(*tiny, prompts);
    EXPECT_EQ(tiny->peaks.markCount, 0);
}

struct WidthCase {
    const char* name;
    int tf;        // ms; Wmin = rnd(1000 / Tf)
    int topWidth;  // points at the top of a spike; the mark spans topWidth + 1
    int expected;
};

class DetectWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(DetectWidth, PeaksNarrowerThanWminAreDropped) {
    auto state = FlatState(300);
    for (int j = 0; j < GetParam().topWidth; ++j) state->workSignal[101 + j] = 1000;
    state->params.filterTimeConstant = static_cast<std::int16_t>(GetParam().tf);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectWidth,
                         testing::Values(WidthCase{"Wmin2Width2", 500, 1, 1},
                                         WidthCase{"Wmin2AsRoundedHalf", 400, 1, 1},  // rnd(2.5)
                                         WidthCase{"Wmin3Width2", 333, 1, 0},
                                         WidthCase{"Wmin3Width3", 333, 2, 1},
                                         WidthCase{"Wmin4Width3", 250, 2, 0}),
                         test::CaseName());

struct HeightCase {
    const char* name;
    int top;
    std::vector<int> tail;  // after the fall to 0
    int expected;
};

class DetectHeight : public testing::TestWithParam<HeightCase> {};

// Up min 1 mV is 209.7 units; the height counts from the lower boundary.
TEST_P(DetectHeight, HeightAboveTheLowerBoundaryAgainstUpMin) {
    auto state = FlatState(300);
    std::vector<int> v = {0, 50, 100, 150, 190, GetParam().top, 150, 100, 50, 0};
    v.insert(v.end(), GetParam().tail.begin(), GetParam().tail.end());
    PutVector(*state, 100, v);
    // Hold the last value so that the peak ends.
    for (int i = 100 + static_cast<int>(v.size()); i <= 300; ++i)
        state->workSignal[i] = static_cast<std::int16_t>(v.back());
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectHeight,
                         testing::Values(HeightCase{"JustBelowUpMin", 209, {}, 0},
                                         HeightCase{"JustAboveUpMin", 210, {}, 1},
                                         // Ends at -10: the end level is the lower one.
                                         HeightCase{"BelowFromLowerEnd", 199, {-10, -60}, 0},
                                         HeightCase{"AboveFromLowerEnd", 200, {-10, -60}, 1}),
                         test::CaseName());

TEST(DetectPeaks, PlateauApexIsItsFirstPoint) {
    auto state = FlatState(300);
    Put(*state, 100, {0, 100, 200, 300, 300, 300, 200, 100, 0});
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    ASSERT_EQ(state->peaks.markCount, 1);
    EXPECT_EQ(state->peaks[1].apex, 103);
    ExtremumStep(*state);
    EXPECT_EQ(state->peaks[1].apex, 103);
    EXPECT_EQ(state->peaks[1].extremum, 300);
}

TEST(DetectPeaks, ShallowFallEndsThePeakInTheIterationItTurns) {
    // From the apex the signal falls by 1 a point, less than T2: the peak
    // ends at once, one point before its apex.
    auto state = FlatState(300);
    Put(*state, 100, {0, 100, 200, 300, 299, 298, 297});
    for (int i = 107; i <= 300; ++i) state->workSignal[i] = 297;
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    ASSERT_EQ(state->peaks.markCount, 1);
    EXPECT_EQ(state->peaks[1].start, 99);
    EXPECT_EQ(state->peaks[1].apex, 103);
    EXPECT_EQ(state->peaks[1].end, 102);
    EXPECT_EQ(state->peaks[1].endLevel, 200);
}

TEST(DetectPeaks, RejectedPeakLeavesItsSlotToTheNext) {
    auto state = FlatState(300);
    Put(*state, 40, {0, 50, 0});  // too low
    Triangle(*state, 100, 30, 10);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    ASSERT_EQ(state->peaks.markCount, 1);
    EXPECT_EQ(state->peaks[1].start, 99);
    EXPECT_EQ(state->peaks[1].apex, 130);
}

TEST(DetectPeaks, StopsAtTheFirst255Peaks) {
    auto state = FlatState(kMaxPoints);
    for (int i = 0; i < 300; ++i) Triangle(*state, 50 + 100 * i, 5, 100);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 255);
    EXPECT_EQ(t[1].start, 49);
    EXPECT_EQ(t[255].start, 50 + 100 * 254 - 1);
    EXPECT_EQ(t[255].end, 50 + 100 * 254 + 9);
    EXPECT_EQ(Kinds(t), std::string(255, 'M'));
}

TEST(DetectPeaks, MorePeaksThanTheTableHoldsAreReportedWithTheTimeOfTheStop) {
    // Peak k (from 0) rises at 50 + 100 k; the 255th ends at point 25459:
    // 25459 / 2 Hz = 212.158 min, with 2 samples a point 424.317 min.
    const struct {
        const char* name;
        int peaks, width;
        int marked;
        const char* stop;  // minutes in the warning; none when nullptr
    } cases[] = {
        {"254 peaks: all marked, nothing said", 254, 1, 254, nullptr},
        {"255 peaks: room for all", 255, 1, 255, nullptr},
        {"256 peaks: stopped after the 255th", 256, 1, 255, "212.16"},
        {"300 peaks, 2 samples a point", 300, 2, 255, "424.32"},
    };
    for (const auto& c : cases) {
        auto state = FlatState(kMaxPoints);
        state->decimationWidth = c.width;
        for (int i = 0; i < c.peaks; ++i) Triangle(*state, 50 + 100 * i, 5, 100);
        state->markingLimitNote = "left from an earlier file";
        ScriptedPrompts prompts;
        DetectPeaks(*state, prompts);
        EXPECT_EQ(state->peaks.markCount, c.marked) << c.name;
        if (!c.stop) {
            EXPECT_TRUE(prompts.said.empty()) << c.name;
            EXPECT_EQ(state->markingLimitNote, "") << c.name;
            continue;
        }
        const std::string text = "Найдено больше 255 пиков: разметка остановлена на "_cp + c.stop +
                                 " мин. Увеличьте Up min или Тф."_cp;
        ASSERT_EQ(prompts.said.size(), 1u) << c.name;
        EXPECT_EQ(prompts.said[0].kind, 'W') << c.name;
        EXPECT_EQ(prompts.said[0].text, text) << c.name;
        EXPECT_EQ(state->markingLimitNote, text) << c.name;
    }
}

// A second peak still rising or still falling at the last point is dropped.
class DetectOpenAtEnd : public testing::TestWithParam<int> {};

TEST_P(DetectOpenAtEnd, PeakOpenAtTheEndIsNotMarked) {
    auto state = FlatState(200);
    Triangle(*state, 100, 30, 10);
    Triangle(*state, GetParam(), 20, 10);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    ASSERT_EQ(state->peaks.markCount, 1);
    EXPECT_EQ(state->peaks[1].start, 99);
}

INSTANTIATE_TEST_SUITE_P(SecondPeakAt, DetectOpenAtEnd, testing::Values(170, 185));

TEST(DetectPeaks, UpMinZeroTakesEveryRiseAndEveryCompletedPeak) {
    // Two bumps only 2 units high; with Up min 0 the first ends only when the
    // signal rises again, and the second, never rising again, stays open.
    auto build = [](double upMin) {
        auto state = FlatState(200);
        Put(*state, 50, {0, 1, 2, 2, 1, 0});
        Put(*state, 100, {0, 1, 2, 2, 1, 0});
        state->params.upMin = upMin;
        return state;
    };
    ScriptedPrompts prompts;
    auto zero = build(0.0);
    DetectPeaks(*zero, prompts);
    ASSERT_EQ(zero->peaks.markCount, 1);
    EXPECT_EQ(zero->peaks[1].start, 49);
    EXPECT_EQ(zero->peaks[1].end, 99);

    auto small = build(0.01);  // 2 units = 0.0095 mV
    DetectPeaks(*small, prompts);
    EXPECT_EQ(small->peaks.markCount, 0);
}

TEST(DetectPeaks, TouchingPeaksAreGroupedWithTheDetectionLevels) {
    auto state = FlatState(400);
    Triangle(*state, 100, 30, 10);
    // A steeper second peak rising from the first one's flank at point 150.
    for (int j = 0; j <= 30; ++j)
        state->workSignal[150 + j] = static_cast<std::int16_t>(state->workSignal[150 + j] + 20 * j);
    for (int j = 0; j < 30; ++j)
        state->workSignal[210 - j] = static_cast<std::int16_t>(state->workSignal[210 - j] + 20 * j);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    const PeakTable& t = state->peaks;
    ASSERT_EQ(t.markCount, 2);
    EXPECT_EQ(t[1].end, 149);
    EXPECT_EQ(t[2].start, 150);
    EXPECT_EQ(t[2].startLevel, 190);  // 9 points before the start, on the first flank
    EXPECT_EQ(Kinds(t), "BE");
}

struct GainCase {
    const char* name;
    int exponent, multiplier;
    int gain;
    bool valid;
};

class DetectGain : public testing::TestWithParam<GainCase> {};

TEST_P(DetectGain, GainProductAndItsFallback) {
    const GainCase& c = GetParam();
    auto state = FlatState(300);
    state->header.gainExponent = static_cast<std::uint8_t>(c.exponent);
    state->header.gainMultiplier = static_cast<std::int16_t>(c.multiplier);
    DetectionThresholds th = ComputeDetectionThresholds(*state);
    EXPECT_EQ(th.gain, c.gain);
    EXPECT_EQ(th.gainValid, c.valid);
    EXPECT_DOUBLE_EQ(th.startSlope, 2.097152 / c.gain);
    EXPECT_DOUBLE_EQ(th.endSlope, th.startSlope / 2);

    // With the fallback scale the peak is found as at scale 1, and the
    // analyst is told why.
    Triangle(*state, 100, 30, 10);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, 1);
    if (c.valid) {
        EXPECT_TRUE(prompts.said.empty());
    } else {
        ASSERT_EQ(prompts.said.size(), 1u);
        EXPECT_EQ(prompts.said[0].kind, 'W');
        EXPECT_EQ(prompts.said[0].text.rfind("Недопустимый масштаб сигнала"_cp, 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectGain,
                         testing::Values(GainCase{"One", 0, 1, 1, true},
                                         GainCase{"Hundreds", 2, 3, 300, true},
                                         GainCase{"Within16Bits", 4, 3, 30000, true},
                                         GainCase{"Beyond16Bits", 4, 4, 1, false},  // 40000
                                         GainCase{"Exponent5", 5, 1, 1, false},     // 100000
                                         GainCase{"Zero", 0, 0, 1, false},
                                         GainCase{"Exponent255", 255, 1, 1, false}),
                         test::CaseName());

TEST(DetectPeaks, NegativeGainThatFitsIsUsedAsItStands) {
    // A negative product is a scale, not an overflow: the thresholds follow
    // it (every step exceeds the negative start threshold) and no rise is
    // high enough in millivolts, so nothing is marked and nothing is said.
    auto state = FlatState(300);
    state->header.gainExponent = 1;
    state->header.gainMultiplier = -2;
    const DetectionThresholds th = ComputeDetectionThresholds(*state);
    EXPECT_EQ(th.gain, -20);
    EXPECT_TRUE(th.gainValid);
    EXPECT_DOUBLE_EQ(th.startSlope, 2.097152 / -20);
    Triangle(*state, 100, 30, 10);
    ScriptedPrompts prompts;
    DetectPeaks(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, 0);
    EXPECT_TRUE(prompts.said.empty());
}

struct TfCase {
    const char* name;
    int tf;
    double frequency;
    int tfAfter;
    int minWidth;
};

class DetectTf : public testing::TestWithParam<TfCase> {};

TEST_P(DetectTf, MinimumWidthAndTfFromTheFrequency) {
    auto state = FlatState(100);
    state->params.filterTimeConstant = static_cast<std::int16_t>(GetParam().tf);
    state->samplingFrequency = GetParam().frequency;
    ScriptedPrompts prompts;
    DetectionThresholds th = ComputeDetectionThresholds(*state);
    EXPECT_EQ(th.minWidth, GetParam().minWidth);
    EXPECT_EQ(state->params.filterTimeConstant, GetParam().tfAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectTf,
                         testing::Values(TfCase{"Tf500", 500, 2.0, 500, 2},
                                         TfCase{"Tf1000", 1000, 2.0, 1000, 1},
                                         TfCase{"Tf0At4Hz", 0, 4.0, 250, 4},
                                         TfCase{"Tf0At3125mHz", 0, 3.125, 320, 3},
                                         // No frequency: 16 Hz, Tf = rnd(62.5) = 62.
                                         TfCase{"Tf0NoFrequency", 0, 0.0, 62, 16}),
                         test::CaseName());

}  // namespace
}  // namespace ks
