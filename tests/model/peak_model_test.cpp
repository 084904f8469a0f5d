/*
 * Checks the model of a group of unseparated peaks, in which each member is the sum of two
 * Gaussians: a main one (time1, height1, width1) and a tail (time2, height2, width2). Many tests
 * build a WorkState by StateWith, derive a GroupModel from its marks and apex values by
 * InitialModel, then change it or hand it to Synthesize, which writes the curve into workSignal
 * beyond pointCount. modelOffset links the two ranges: a component at time t is centred on point t
 * + modelOffset. Marks, members and points count from 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

#include "core/cp1251.h"
#include "core/prompts.h"
#include "model/peak_model.h"
#include "quant/peak_row.h"
#include "support/program_folder.h"
#include "view/recording_canvas.h"
#include "view/view_geometry.h"

namespace ks {
namespace {

// The kind places a mark: 'M' is a peak by itself, 'B' opens a group, 'G' lies inside it and 'E'
// closes it.
struct MarkSpec {
    int start, apex, end;
    char kind;
};

// A state of 2000 points whose marks are the given ones, every apex at the
// signal value 1000 + 100 x its number.
std::unique_ptr<WorkState> StateWith(const std::vector<MarkSpec>& marks, int points = 2000) {
    auto s = std::make_unique<WorkState>();
    s->pointCount = points;
    s->samplingFrequency = 16;
    s->decimationWidth = 8;
    s->peaks.markCount = static_cast<int>(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // Entry 0 is left alone because marks count from 1: marks[0] goes to peaks[1] and its apex
        // gets the value 1100.
        PeakEntry& e = s->peaks[i + 1];
        // Positions are stored in sixteen unsigned bits, so a spec outside 0 to 65535 would wrap
        // around.
        e.start = static_cast<std::uint16_t>(marks[i].start);
        e.apex = static_cast<std::uint16_t>(marks[i].apex);
        e.end = static_cast<std::uint16_t>(marks[i].end);
        e.kind = marks[i].kind;
        s->workSignal[e.apex] = static_cast<std::int16_t>(1000 + 100 * (i + 1));
    }
    return s;
}

// The tail is centred two widths from the main apex, on the side of the tails. Right: 1000 + 2 x
// 10 = 1020 and 1040 + 2 x 11 = 1062. Left: 1000 - 2 x 9 = 982 and 1040 - 2 x 10 = 1020. The
// direction also changes the widths, here by one.
TEST(PeakModel, InitialModelFollowsTheDirectionOfTheTails) {
    // The pair of the worked example: apexes 1000 and 1040, start 966, end 1074.
    struct Case {
        const char* name;
        bool tailToLeft;
        int width1[2], time2[2];
    };
    const Case cases[] = {
        {"tails right", false, {10, 11}, {1020, 1062}},
        {"tails left", true, {9, 10}, {982, 1020}},
    };
    for (const Case& c : cases) {
        auto s = StateWith({{966, 1000, 1020, 'B'}, {1020, 1040, 1074, 'E'}});
        const GroupModel m = InitialModel(*s, 1, 2, c.tailToLeft);
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE(std::string(c.name) + " member " + std::to_string(k));
            EXPECT_EQ(m.width1[k], c.width1[k - 1]);
            EXPECT_EQ(m.width2[k], c.width1[k - 1]);
            EXPECT_EQ(m.time2[k], c.time2[k - 1]);
            EXPECT_EQ(m.time1[k], k == 1 ? 1000 : 1040);
            // 0.99 x 1100 = 1089 and 0.99 x 1200 = 1188; a tenth of it, rounded.
            EXPECT_EQ(m.height1[k], k == 1 ? 1089 : 1188);
            EXPECT_EQ(m.height2[k], k == 1 ? 109 : 119);
        }
        EXPECT_EQ(m.count, 2);
        // The first apex is put 16 of its widths past the last signal point: with width 10 at 2000
        // + 160 = 2160, which makes the offset 1160.
        EXPECT_EQ(m.modelOffset, 2000 + 16 * c.width1[0] - 1000);
    }
}

TEST(PeakModel, HeightsBeyondSixteenBitsAreLimited) {
    auto s = StateWith({{966, 1000, 1020, 'B'}, {1020, 1040, 1074, 'E'}});
    s->workSignal[1000] = 32767;
    s->workSignal[1040] = -32768;
    const GroupModel m = InitialModel(*s, 1, 2, false);
    EXPECT_EQ(m.height1[1], 32439);  // rnd(0.99 x 32767)
    EXPECT_EQ(m.height1[2], -32440);
    const auto r = SliderRanges(m, 1);
    EXPECT_EQ(r[1].maximum, 32767);  // rnd(1.2 x 32439) does not fit
    // With a negative height the factors 0.5 and 1.2 change ends: 0.5 x -32440 = -16220 is the
    // maximum, while 1.2 x -32440 = -38928 is limited to -32768 and is the minimum.
    const auto negative = SliderRanges(m, 2);
    EXPECT_LE(negative[1].minimum, negative[1].maximum);
    EXPECT_EQ(negative[1].minimum, -32768);
    EXPECT_EQ(negative[1].maximum, -16220);
}

TEST(PeakModel, GroupChoice) {
    // The single peak in front shifts the group, so n members take the marks 2 to n + 1: sixteen
    // members give first 2 and last 17.
    auto group = [](int n) {
        std::vector<MarkSpec> v = {{10, 20, 30, 'M'}};
        for (int k = 0; k < n; ++k)
            v.push_back({100 + 20 * k, 110 + 20 * k, 120 + 20 * k,
                         k == 0 ? 'B' : (k == n - 1 ? 'E' : 'G')});
        return v;
    };
    const std::string tooMany = "Больше 16 пиков в группе. Попробуйте разбить ее."_cp;
    struct Case {
        const char* name;
        std::vector<MarkSpec> marks;
        long long click;
        int first, last;
        bool refused;
        std::string message;
    };
    // With seventeen members the refusal comes together with the full range 2 to 18, while a group
    // that is not closed gives last 0. Click 250 is 150 points from the start of the first group
    // and 50 from that of the second; click 200 is 100 from both, and the first wins.
    const std::vector<Case> cases = {
        {"sixteen members", group(16), 5, 2, 17, false, ""},
        {"seventeen members", group(17), 5, 2, 18, true, tooMany},
        {"the nearer of two groups",
         {{100, 110, 120, 'B'}, {120, 130, 140, 'E'}, {300, 310, 320, 'B'}, {320, 330, 340, 'E'}},
         250,
         3,
         4,
         false,
         ""},
        {"a tie takes the first",
         {{100, 110, 120, 'B'}, {120, 130, 140, 'E'}, {300, 310, 320, 'B'}, {320, 330, 340, 'E'}},
         200,
         1,
         2,
         false,
         ""},
        {"no group",
         {{10, 20, 30, 'M'}},
         20,
         0,
         0,
         true,
         "В разметке нет групп неразделенных пиков."_cp},
        {"a group without its last peak",
         {{100, 110, 120, 'B'}, {120, 130, 140, 'G'}},
         100,
         1,
         0,
         true,
         "У группы нет последнего пика. Исправьте разметку."_cp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = StateWith(c.marks);
        const GroupChoice g = ChooseGroup(s->peaks, c.click);
        EXPECT_EQ(g.first, c.first);
        EXPECT_EQ(g.last, c.last);
        EXPECT_EQ(!g.refusal.empty(), c.refused);
        EXPECT_EQ(g.refusal, c.message);
    }
}

TEST(PeakModel, SliderRangesOfAMember) {
    GroupModel m;
    m.count = 2;
    m.time1[1] = 1000;
    m.height1[1] = 1089;
    m.width1[1] = 10;
    m.time2[1] = 1020;
    m.height2[1] = 109;
    m.width2[1] = 11;
    const auto r = SliderRanges(m, 1);
    // Worked by hand from the table of ranges.
    const SliderRange expected[kModelSliders] = {
        {990, 1010, 2, 1000},   // time1 +- width1, ticks (max - min) div 8
        {544, 1307, 95, 1089},  // rnd(544.5) halves to even; rnd(1306.8)
        {5, 30, 25, 10},        // rnd(0.5 w) .. rnd(3 w), one tick
        {930, 1050, 15, 1020},  // time2 - 9 w1 .. time2 + 3 w1
        {0, 1090, 136, 109},    // 0 .. 10 h2, ticks max div 8
        {6, 33, 27, 11},        // rnd(5.5) = 6
    };
    for (int k = 0; k < kModelSliders; ++k) EXPECT_EQ(r[k], expected[k]) << kModelSliderHints[k];
}

TEST(PeakModel, ThePairMovesWithinTheGroup) {
    struct Case {
        int count;
        std::vector<int> steps;
        int offset;
    };
    // The offset stays within 0 to count - 2, so that two members remain for the pair: of five
    // steps up among five members the last two have no effect.
    const Case cases[] = {
        {2, {+1}, 0}, {2, {-1}, 0}, {5, {+1, +1, +1, +1, +1}, 3}, {5, {+1, +1, -1}, 1}};
    for (const Case& c : cases) {
        GroupModel m;
        m.count = c.count;
        for (int step : c.steps) MovePair(m, step);
        EXPECT_EQ(m.pairOffset, c.offset) << c.count << " members";
    }
}

// The scratch area as the rules state it, computed apart: each component's
// values added and rounded in turn.
std::vector<int> ExpectedScratch(const GroupModel& m, int pointCount) {
    // The extra element lets point numbers serve as indices; element 0 stays 0.
    std::vector<double> v(kMaxPoints + 1, 0.0);
    auto add = [&](int t, int h, int w) {
        const int c = t + m.modelOffset;
        // Width 0 would give 0 / 0 at the centre. With 0.01 the exponent there is 0, and as the
        // loop below then visits i = c alone, the full height lands on one point.
        const double var = w == 0 ? 0.01 : double(w) * w;
        // A component ends four widths from its centre. Points of the signal are skipped, but
        // there is no upper check, so a model passed here must end within kMaxPoints.
        for (int i = c - 4 * w; i <= c + 4 * w; ++i)
            if (i > pointCount)
                v[i] = std::nearbyint(v[i] + h * std::exp(-0.5 * (i - c) * (i - c) / var));
    };
    // The order counts, since each addition is rounded before the next: main component, then tail,
    // member by member.
    for (int k = 1; k <= m.count; ++k) {
        add(m.time1[k], m.height1[k], m.width1[k]);
        add(m.time2[k], m.height2[k], m.width2[k]);
    }
    return {v.begin(), v.end()};
}

TEST(PeakModel, SynthesisFillsTheScratchAreaAlone) {
    auto s = StateWith({{966, 1000, 1020, 'B'}, {1020, 1040, 1074, 'E'}});
    GroupModel m = InitialModel(*s, 1, 2, false);
    // Done after InitialModel, which takes its heights from the apex values this ramp overwrites.
    for (int i = 1; i <= 2000; ++i) s->workSignal[i] = static_cast<std::int16_t>(i % 50);
    s->workSignal[30000] = 77;  // left from an earlier synthesis
    // The tail of the second member dragged far to the left, into the signal.
    m.time2[2] = 900;
    // With the offset 1160 this tail is centred on 2060 and covers 1940 to 2180. Its part up to
    // point 2000 has to be dropped, or it would be added to the signal.
    m.width2[2] = 30;
    const auto signal = s->workSignal;
    SilentPrompts prompts;
    ASSERT_TRUE(Synthesize(*s, m, prompts));
    const std::vector<int> expected = ExpectedScratch(m, 2000);
    for (int i = 1; i <= 2000; ++i) ASSERT_EQ(s->workSignal[i], signal[i]) << "point " << i;
    // The range includes point 30000, out of the model's reach, where the old 77 must have become
    // 0.
    for (int i = 2001; i < kMaxPoints; ++i) ASSERT_EQ(s->workSignal[i], expected[i]) << i;
    EXPECT_GT(s->workSignal[1000 + m.modelOffset], 1089);  // the main apex and its neighbours
}

// Synthesize has to build the area anew on each call: if it added to the former curve, or left the
// ends of a wider one standing, moving a slider back would not restore the first result.
TEST(PeakModel, ASliderMovedAndBackRestoresTheCurve) {
    auto s = StateWith({{966, 1000, 1020, 'B'}, {1020, 1040, 1074, 'E'}});
    GroupModel m = InitialModel(*s, 1, 2, false);
    SilentPrompts prompts;
    Synthesize(*s, m, prompts);
    const auto first = s->workSignal;
    const auto ranges = SliderRanges(m, 2);
    for (int k = 0; k < kModelSliders; ++k) {
        const auto slider = static_cast<ModelSlider>(k);
        SetModelParameter(m, 2, slider, ranges[k].minimum);
        Synthesize(*s, m, prompts);
        // Returning to the position taken before the loop also gives the next slider the unchanged
        // model to start from.
        SetModelParameter(m, 2, slider, ranges[k].position);
        Synthesize(*s, m, prompts);
        EXPECT_EQ(s->workSignal, first) << kModelSliderHints[k];
    }
}

TEST(PeakModel, AComponentReachingTheEndStopsTheSynthesis) {
    auto s = StateWith({{966, 1000, 1020, 'B'}, {1020, 1040, 1074, 'E'}}, 32600);
    GroupModel m = InitialModel(*s, 1, 2, false);  // first apex at 32760
    ScriptedPrompts prompts;
    EXPECT_FALSE(Synthesize(*s, m, prompts));
    ASSERT_EQ(prompts.said.size(), 1u);
    EXPECT_EQ(prompts.said[0].text, "Уменьшите Тф."_cp);
    m.width1[1] = 5;
    m.width2[1] = 5;
    // Now the first apex is at 32680, and the first tail, centred on 1020 + 31680 = 32700, ends at
    // 32720. The second tail is centred on 1062 + 31680 = 32742 and needs 4 x 11 = 44 points more.
    m.modelOffset = 32600 + 80 - 1000;
    prompts.said.clear();
    EXPECT_FALSE(Synthesize(*s, m, prompts));  // the second member's tail reaches 32786
    EXPECT_EQ(prompts.said.size(), 1u);
    // What came before the stop stays: the first member is there.
    EXPECT_GT(s->workSignal[1000 + m.modelOffset], 1000);
}

TEST(PeakModel, AsymmetryEstimate) {
    struct Case {
        const char* name;
        std::vector<MarkSpec> marks;
        std::optional<bool> tailToLeft;
    };
    // K is (end - apex) / (apex - start), averaged over the peaks of kind 'M': 20 / 10 and 12 / 10
    // give 1.6, above 1 and so to the right. A mean of exactly 1 counts as left. Group marks are
    // not used: both have K 1 here, yet the answer is no estimate instead of true.
    const Case cases[] = {
        {"drawn out right", {{0, 10, 30, 'M'}, {40, 50, 62, 'M'}}, false},  // K 2.0, 1.2
        {"drawn out left", {{0, 10, 15, 'M'}, {40, 50, 58, 'M'}}, true},    // K 0.5, 0.8
        {"mean exactly 1", {{0, 10, 20, 'M'}}, true},
        {"groups only", {{0, 10, 20, 'B'}, {20, 30, 40, 'E'}}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto s = StateWith(c.marks);
        EXPECT_EQ(TailToLeftOfTable(s->peaks), c.tailToLeft) << c.name;
    }
}

TEST(PeakModel, CurveIsDrawnInXorAndTwiceLeavesNothing) {
    auto s = StateWith({{966, 1000, 1020, 'B'}, {1020, 1040, 1074, 'E'}});
    // The order matters: the frame is computed from the area and the zero line from the frame.
    s->view.drawingArea = {0, 0, 1024, 600};
    s->view.plotFrame = PlotFrameOf(s->view.drawingArea);
    s->view.windowEnd = 1000;
    s->view.zeroLine = ZeroLevelFor(s->view.plotFrame);
    const GroupModel m = InitialModel(*s, 1, 2, false);
    SilentPrompts prompts;
    Synthesize(*s, m, prompts);
    RecordingCanvas canvas;
    DrawModelCurve(*s, m, canvas);
    const auto lines = canvas.LinesIn(colors::kTeal);
    ASSERT_FALSE(lines.empty());
    // XOR on each segment is what lets a second identical drawing erase the first. The pen has to
    // return to Copy, or whatever is drawn next would be mixed with the picture too.
    for (const DrawOp& op : lines) EXPECT_EQ(op.pen.mode, PenMode::Xor);
    EXPECT_EQ(canvas.pen().mode, PenMode::Copy);
    const ViewGeometry g = ViewGeometry::Of(*s);
    // The curve is read from the scratch area but drawn at the places of the signal, from the
    // start of the first member to the end of the last.
    EXPECT_EQ(lines.front().x1, g.ColumnOfPoint(966));
    EXPECT_EQ(lines.front().y1, g.zeroLevelY);
    EXPECT_EQ(lines.back().x2, g.ColumnOfPoint(1074));
    // The apex column is drawn above the zero line by the model's height.
    int highest = g.zeroLevelY;
    // Screen y grows downwards, so the smallest y2 is the highest point.
    for (const DrawOp& op : lines) highest = std::min(highest, op.y2);
    EXPECT_LT(highest, g.zeroLevelY);
}

TEST(PeakModel, OkTakesTheModelAreas) {
    ProgramFolder folder;
    auto s = StateWith({{10, 20, 30, 'M'}, {966, 1000, 1020, 'B'}, {1020, 1040, 1074, 'E'}});
    s->programFolder = folder.Root();
    s->currentFileName = CpName(folder.Series() / "H1A.hrm");
    s->seriesFolder = "S1";
    // This peak is outside the group: it keeps its area and still counts in the total.
    s->peaks[1].area = 5000;
    s->view.drawingArea = {0, 0, 1024, 600};
    s->view.plotFrame = PlotFrameOf(s->view.drawingArea);
    s->view.windowEnd = 1000;
    s->view.zeroLine = ZeroLevelFor(s->view.plotFrame);
    GroupModel m = InitialModel(*s, 2, 3, false);
    m.width1[2] = 0;  // a spike: the variance 0.01
    RecordingCanvas canvas;
    // Synthesize is not called before this, so the areas have to come from the parameters in m.
    AcceptModel(*s, m, &canvas);
    // By hand: the rounded main Gaussian and the exact tail.
    auto main = [](int h, int w) {
        double a = 0;
        const double v = w == 0 ? 0.01 : double(w) * w;
        // Rounded point by point, unlike the tail below, which is summed exactly; one shared
        // formula would miss the expected areas. For width 0 the sum is the single point d = 0, so
        // main(1287, 0) is 1287.
        for (int d = -4 * w; d <= 4 * w; ++d) a += std::nearbyint(h * std::exp(-0.5 * d * d / v));
        return a;
    };
    auto tail = [](int h, int w) {
        double a = 0;
        for (int d = -4 * w; d <= 4 * w; ++d) a += h * std::exp(-0.5 * d * d / (double(w) * w));
        return a;
    };
    ASSERT_EQ(m.height1[1], 1188);  // 0.99 x 1200
    ASSERT_EQ(m.height1[2], 1287);
    EXPECT_DOUBLE_EQ(s->peaks[2].area, main(1188, 10) + tail(119, 10));
    EXPECT_DOUBLE_EQ(s->peaks[3].area, main(1287, 0) + tail(129, 11));
    // Near the Gaussian's own area, h x w x sqrt(2 pi).
    EXPECT_NEAR(s->peaks[2].area, (1188 + 119) * 10 * std::sqrt(2 * M_PI), 2);
    // The total has to be renewed along with the areas; with an old one the shares below would not
    // add up to 100.
    EXPECT_DOUBLE_EQ(s->peaks.totalArea, 5000 + s->peaks[2].area + s->peaks[3].area);
    double shares = 0;
    for (int i = 1; i <= 3; ++i) shares += AreaShare(*s, i);
    EXPECT_NEAR(shares, 100, 1e-9);
    EXPECT_FALSE(folder.Read("tabl.txt").empty());
    EXPECT_FALSE(canvas.LinesIn(colors::kGray).empty());
    EXPECT_FALSE(canvas.LinesIn(colors::kGreen).empty());
}

}  // namespace
}  // namespace ks
