/*
 * Checks the on-screen chromatogram view. RedrawView draws a state onto a recording canvas, and
 * the tests sort the operations by colour, pen mode, text rotation or position to tell axes,
 * curve, marks, names, temperature trace and ruler apart. Axis steps, curve labels, ruler texts
 * and temperatures are also checked through their own functions. ViewLayout has to run before
 * drawing, since it sets the plot frame and zero line from which the rows and columns follow.
 * RedrawView also writes to the state, such as the limited magnification and peak levels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "view/view_geometry.h"
#include "view/pixel_canvas.h"
#include "view/recording_canvas.h"
#include "view/redraw_view.h"

namespace ks {
namespace {

using namespace colors;

// Frame L=9..R=609, T=16..B=616 (W = H = 600), zero line 466, 73 units a
// pixel; 600 points of 0, one a second, so point p sits in column p + 9.
std::unique_ptr<WorkState> Plot() {
    auto s = std::make_unique<WorkState>();
    // The frame lies 9 pixels in from the left, 16 from the top, 32 from the right and 1 from the
    // bottom. The zero line is a quarter of the height above the bottom: 616 - 150 = 466. Tests
    // that move the zero line do so after this call, which would overwrite it.
    ViewLayout(*s, PixelArea{0, 0, 641, 617});
    // One point a second makes point numbers and seconds the same, so times in the window can be
    // read as points.
    s->samplingFrequency = 1;
    s->decimationWidth = 1;
    s->pointCount = 600;
    s->durationSeconds = 600;
    s->view.windowStart = 0;
    s->view.windowEnd = 600;
    // Two pixels inside the left edge of the frame, away from the columns most tests look at.
    s->view.rulerX = 11;
    s->view.temperatureShown = false;
    s->viewMode = ViewMode::Viewing;
    return s;
}

// The order of the arguments is start, end, kind, apex, unlike the helper of the same name in the
// print tests. Marks count from 1. 'M' is a single peak; 'B', 'G' and 'E' open, continue and close
// a group.
void AddPeak(WorkState& s, int start, int end, char kind, int apex) {
    auto& t = s.peaks;
    const auto i = static_cast<std::size_t>(++t.markCount);
    t[i].start = static_cast<std::uint16_t>(start);
    t[i].end = static_cast<std::uint16_t>(end);
    t[i].kind = kind;
    t[i].apex = static_cast<std::uint16_t>(apex);
}

// The ruler is red too but drawn with the Xor pen; dropping that mode leaves the red start marks
// and temperature trace.
std::vector<DrawOp> CopyLinesIn(const RecordingCanvas& c, Color color) {
    auto lines = c.LinesIn(color);
    std::erase_if(lines, [](const DrawOp& op) { return op.pen.mode != PenMode::Copy; });
    return lines;
}

struct Seg {
    int x1, y1, x2, y2;
    friend bool operator==(const Seg&, const Seg&) = default;
};
// Keeps the end points and their order and drops the pen, so colour has to be filtered before the
// call.
std::vector<Seg> Segs(const std::vector<DrawOp>& ops) {
    std::vector<Seg> out;
    for (const auto& op : ops) out.push_back({op.x1, op.y1, op.x2, op.y2});
    return out;
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Seg;
// without it a failure would list raw bytes.
void PrintTo(const Seg& s, std::ostream* os) {
    *os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

// The arguments after the magnification are the frame's height, its bottom row and the zero line.
// With k = 2 a tick is 10 mV, or 2097.152 units, and 2097.152 x 450 / 32768 = 28.8 pixels, rounded
// to 29. The steps for k = 1 and k = 3 are ten times larger and smaller. The paired cases 0.98 /
// 0.99 and 6.22 / 6.23 pin the two switches.
TEST(SignalAxis, LabelStepFollowsMagnification) {
    struct Case {
        double magnification;
        int k, tickPx;
    } cases[] = {
        {0.1, 1, 144},  // clamped to 0.5: every 100 mV
        {0.5, 1, 144}, {0.98, 1, 282}, {0.99, 2, 29}, {1, 2, 29},
        {2, 2, 58},    {6.22, 2, 179}, {6.23, 3, 18}, {1024, 3, 2949},
    };
    for (const auto& c : cases) {
        const SignalAxisSteps s = SignalAxisStepsOf(c.magnification, 600, 616, 466);
        EXPECT_EQ(s.k, c.k) << c.magnification;
        EXPECT_EQ(s.tickPx, c.tickPx) << c.magnification;
    }
    const SignalAxisSteps one = SignalAxisStepsOf(1, 600, 616, 466);
    // 600 / 29 = 20.7 is cut to 20 whole ticks over the height of the frame.
    EXPECT_EQ(one.tickCount, 20);
    EXPECT_EQ(one.ticksBelow, 5);  // 150 / 29
    // In a frame 10 pixels high a tick rounds to 0 pixels, so a caller must check for 0 before
    // dividing by it or stepping with it.
    EXPECT_EQ(SignalAxisStepsOf(1, 10, 20, 17).tickPx, 0);
}

// Labels of the signal axis as (row, text).
std::vector<std::pair<int, std::string>> AxisLabels(const RecordingCanvas& c, int x) {
    // The labels share one column, so x alone picks them out from the other texts.
    std::vector<std::pair<int, std::string>> out;
    for (const auto& op : c.Of(DrawOp::Text))
        if (op.x1 == x) out.emplace_back(op.y1, op.text);
    return out;
}

TEST(SignalAxis, EveryTickLabelledWhenTwelvePixelsApart) {
    auto s = Plot();
    RecordingCanvas c;
    RedrawView(*s, c);
    // Ticks 29 px apart from the zero line at 466: i = -5 (row 611) lies below
    // B - 8 and is skipped; i = -4 .. 15 are drawn and labelled in 10 mV.
    const auto labels = AxisLabels(c, 614);
    ASSERT_EQ(labels.size(), 20u);
    // A label starts 6 rows above its tick, which centres the text on it.
    EXPECT_EQ(labels.front(), std::make_pair(466 + 4 * 29 - 6, std::string("  -40")));
    EXPECT_EQ(labels[4], std::make_pair(460, std::string("    0")));
    EXPECT_EQ(labels.back(), std::make_pair(466 - 15 * 29 - 6, std::string("  150")));
    // Frame and time axis are navy as well; the columns 609 to 613 single out the ticks of the
    // signal axis.
    const auto ticks = c.LinesIn(kNavy);
    EXPECT_EQ(std::count_if(ticks.begin(), ticks.end(),
                            [](const DrawOp& op) { return op.x1 == 609 && op.x2 == 613; }),
              20);
}

TEST(SignalAxis, SparseTicksLabelOnlyZeroAndTop) {
    auto s = Plot();
    // The shorter area replaces the layout made by Plot: the frame is now 16 to 216, and 28.8 x
    // 200 / 600 = 9.6 rounds to 10 pixels a tick.
    ViewLayout(*s, PixelArea{0, 0, 641, 217});  // H = 200, ticks 10 px apart
    RecordingCanvas c;
    RedrawView(*s, c);
    const int zero = s->view.zeroLine;
    // The rows expected below are built on this value: 166 - 6 = 160 for zero and 166 - 150 - 6 =
    // 10 for the top tick.
    ASSERT_EQ(zero, 166);
    // tickCount 20, ticksBelow 5: the top tick i = 15 is at the frame's top.
    const auto labels = AxisLabels(c, 614);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], std::make_pair(160, std::string("    0")));
    EXPECT_EQ(labels[1], std::make_pair(10, std::string("  150")));
}

// The first rectangle covers the whole area given to ViewLayout, the second is the plot frame
// inside it.
TEST(SignalAxis, FrameZeroLineAndUnitText) {
    auto s = Plot();
    RecordingCanvas c;
    RedrawView(*s, c);
    const auto rects = c.Of(DrawOp::Rect);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(Seg(rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2), Seg(0, 0, 641, 617));
    EXPECT_EQ(rects[0].pen.color, kWhite);
    EXPECT_EQ(rects[0].brush, kWhite);
    EXPECT_EQ(Seg(rects[1].x1, rects[1].y1, rects[1].x2, rects[1].y2), Seg(9, 16, 609, 616));
    EXPECT_EQ(rects[1].pen.color, kNavy);
    // Clearing has to come first, as it would paint over whatever was drawn earlier.
    EXPECT_EQ(c.ops().front().kind, DrawOp::Rect);  // cleared before anything else
    const auto unit = c.TextsEqual("мВ"_cp);
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0].x1, 607);
    EXPECT_EQ(unit[0].y1, 601);
    EXPECT_EQ(unit[0].font.color, kNavy);
    // 32768 units over 450 pixels, three quarters of the frame's height, are 72.8, rounded to 73.
    EXPECT_EQ(ViewGeometry::Of(*s).unitsPerPixel, 73);
}

// Time labels as (x, text), without the unit.
std::vector<std::pair<int, std::string>> TimeLabels(const RecordingCanvas& c) {
    // Time labels are the texts in row 0. The unit stands in the same row and is left out by its
    // wording.
    std::vector<std::pair<int, std::string>> out;
    for (const auto& op : c.Of(DrawOp::Text))
        if (op.y1 == 0 && op.text != "мин"_cp) out.emplace_back(op.x1, op.text);
    return out;
}

// The step goes 1, 5, 25, 125 minutes until the labels are far enough apart: at 1 pixel a minute
// 25 pixels are too few, so 125 is taken, while 50 pixels suffice in the first case. The label
// count is the frame width over the step, cut to a whole number: 600 / 125 gives 4. A start at 90
// s is minute 1.5, so the first tick is minute 2, half a minute or 5 pixels in.
TEST(TimeAxis, StepsGrowByFive) {
    struct Case {
        double start, end;
        int stepMinutes, labelCount, firstMinute, firstColumn;
    } cases[] = {
        {0, 3600, 5, 12, 0, 9},    // 10 px a minute, so 5 minutes = 50 px
        {90, 3690, 5, 12, 2, 14},  // the first tick half a minute in
        {0, 600, 1, 10, 0, 9},     // 60 px a minute
        {0, 36000, 125, 4, 0, 9},  // 1 px a minute
        {300, 300, 1, 1, 6, 609},  // empty window counts as one minute
    };
    for (const auto& c : cases) {
        auto s = Plot();
        s->view.windowStart = c.start;
        // The window's end is a whole number of seconds, unlike its start, hence the cast.
        s->view.windowEnd = static_cast<int>(c.end);
        const TimeAxisSteps t = TimeAxisStepsOf(ViewGeometry::Of(*s));
        EXPECT_EQ(t.stepMinutes, c.stepMinutes) << c.start << ".." << c.end;
        EXPECT_EQ(t.labelCount, c.labelCount) << c.start << ".." << c.end;
        EXPECT_EQ(t.firstMinute, c.firstMinute) << c.start << ".." << c.end;
        EXPECT_EQ(t.firstColumn, c.firstColumn) << c.start << ".." << c.end;
    }
}

TEST(TimeAxis, HourOnSixHundredPixels) {
    auto s = Plot();
    s->view.windowEnd = 3600;
    RecordingCanvas c;
    RedrawView(*s, c);
    const auto labels = TimeLabels(c);
    ASSERT_EQ(labels.size(), 12u);  // minute 0 stands unlabelled
    // A label starts 8 pixels left of its tick.
    EXPECT_EQ(labels.front(), std::make_pair(9 + 50 - 8, std::string("   5")));
    EXPECT_EQ(labels.back(), std::make_pair(9 + 600 - 8, std::string("  60")));
    // Ticks run from the frame's top at row 16 up to row 12. There is one more than there are
    // labels because minute 0 has a tick too.
    const auto ticks = c.LinesIn(kNavy);
    EXPECT_EQ(std::count_if(ticks.begin(), ticks.end(),
                            [](const DrawOp& op) { return op.y1 == 16 && op.y2 == 12; }),
              13);
    const auto unit = c.TextsEqual("мин"_cp);
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0].x1, 13);
}

TEST(TimeAxis, WindowFromNinetySeconds) {
    auto s = Plot();
    s->view.windowStart = 90;
    s->view.windowEnd = 3690;
    RecordingCanvas c;
    RedrawView(*s, c);
    const auto labels = TimeLabels(c);
    ASSERT_FALSE(labels.empty());
    // This first tick is not minute 0, so it is labelled; the next follows 5 minutes or 50 pixels
    // later.
    EXPECT_EQ(labels[0], std::make_pair(14 - 8, std::string("   2")));
    EXPECT_EQ(labels[1], std::make_pair(64 - 8, std::string("   7")));
}

TEST(Curve, OnePointPerColumnLimitedToThePlot) {
    auto s = Plot();
    s->pointCount = 300;
    // Moving the zero line leaves the scale at 73 units a pixel, so 32767 would land on row 400 -
    // 449 = -49 and is held at 16, the frame's top.
    s->view.zeroLine = 400;
    s->workSignal[1] = 32767;   // 448.9 px up: above the frame
    s->workSignal[2] = -32768;  // below the frame
    s->workSignal[3] = 730;     // 10 px up
    s->workSignal[4] = 36;      // 0.49 px: row 400
    s->workSignal[5] = 37;      // 0.51 px: row 399
    RecordingCanvas c;
    RedrawView(*s, c);
    const auto curve = c.LinesIn(kBlue);
    // One line per column, although the window holds 600 points: past pointCount nothing is drawn.
    ASSERT_EQ(curve.size(), 300u);  // columns 9 .. 308, then past pointCount
    // The first line rises from the zero line within column 9 instead of coming from an earlier
    // point.
    EXPECT_EQ(Seg(curve[0].x1, curve[0].y1, curve[0].x2, curve[0].y2), Seg(9, 400, 9, 16));
    // -32768 would reach row 849, so it is held at the bottom of the frame.
    EXPECT_EQ(curve[1].y2, 616);
    EXPECT_EQ(curve[2].y2, 390);
    EXPECT_EQ(curve[3].y2, 400);
    EXPECT_EQ(curve[4].y2, 399);
    EXPECT_EQ(curve.back().x2, 308);
}

// Ten colours repeat: index 12 gives the colour of index 2.
TEST(Curve, ColourAndLabelByOverlayIndex) {
    struct Case {
        int overlay;
        Color color;
    } cases[] = {{0, kBlue},   {1, kGreen}, {2, kRed},    {3, kOlive}, {4, kNavy}, {5, kFuchsia},
                 {6, kMaroon}, {7, kTeal},  {8, kPurple}, {9, kGray},  {12, kRed}};
    for (const auto& c : cases) EXPECT_EQ(CurveColor(c.overlay), c.color) << c.overlay;

    auto s = Plot();
    // Labels of overlaid curves are set 60 pixels apart, so the third curve, with index 2, starts
    // at 9 + 10 + 2 x 60 = 139 and they stand side by side.
    s->view.overlayCount = 2;
    s->seriesFolder = "demo";
    s->currentFileName = "C:\\KS600\\DATA\\demo\\H1A.hrm";
    RecordingCanvas c;
    RedrawView(*s, c);
    const auto label = c.TextsEqual("H1A.hrm");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].x1, 9 + 10 + 120);
    EXPECT_EQ(label[0].y1, 18);
    EXPECT_EQ(label[0].font.color, kRed);
    EXPECT_FALSE(c.LinesIn(kRed).empty());
}

// Both kinds of separator are accepted, and a subfolder below the series folder stays in the
// label. When the series folder is not in the path, the bare file name is used. The last case is
// cut to 32 characters.
TEST(Curve, LabelIsTheNameAfterTheSeriesFolder) {
    struct Case {
        const char *file, *series, *label;
    } cases[] = {
        {"C:\\KS600\\DATA\\demo\\H1A.hrm", "demo", "H1A.hrm"},
        {"work/DATA/demo/H1A.hrm", "demo", "H1A.hrm"},
        {"work/DATA/s1/sub/H2.hrm", "s1", "sub/H2.hrm"},
        {"work/DATA/other/H3.hrm", "demo", "H3.hrm"},
        {"H4.hrm", "", "H4.hrm"},
        {"D/abcdefghijklmnopqrstuvwxyz0123456789.hrm", "D", "abcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const auto& c : cases) {
        WorkState s;
        s.currentFileName = c.file;
        s.seriesFolder = c.series;
        EXPECT_EQ(CurveLabel(s), c.label) << c.file;
    }
}

// Five peaks, of which the middle three form a group, give three baselines and two gray joins,
// while each of the five keeps its own start mark, end mark and number.
TEST(Marking, MarksBaselinesJoinsAndNumbers) {
    auto s = Plot();
    AddPeak(*s, 100, 140, 'M', 120);
    AddPeak(*s, 200, 220, 'B', 210);
    AddPeak(*s, 220, 240, 'G', 230);
    AddPeak(*s, 240, 260, 'E', 250);
    AddPeak(*s, 300, 320, 'M', 190);  // apex before the previous one
    // 7 / 73 is a tenth of a pixel, so the drawing stays on row 466 and the refreshed level is
    // seen in the state alone.
    s->workSignal[300] = 7;           // levels are refreshed from the signal
    RecordingCanvas c;
    RedrawView(*s, c);
    // tick = 600 / 50 = 12 px; the signal is 0, so every level is row 466.
    EXPECT_EQ(Segs(CopyLinesIn(c, kRed)), (std::vector<Seg>{{109, 454, 109, 478},
                                                            {209, 430, 209, 502},
                                                            {229, 454, 229, 478},
                                                            {249, 454, 249, 478},
                                                            {309, 454, 309, 478}}));
    // A mark reaches 12 pixels up and down, or 36 at the outer borders of a group: 466 - 36 = 430
    // at its first start and its last end. The borders inside the group get short marks.
    EXPECT_EQ(Segs(c.LinesIn(kGreen)), (std::vector<Seg>{{149, 454, 149, 478},
                                                         {229, 454, 229, 478},
                                                         {249, 454, 249, 478},
                                                         {269, 430, 269, 502},
                                                         {329, 454, 329, 478}}));
    EXPECT_EQ(Segs(c.LinesIn(kLime)),
              (std::vector<Seg>{{109, 466, 149, 466}, {209, 466, 269, 466}, {309, 466, 329, 466}}));
    // Joins run from the end of one peak or group to the start of the next; unlike on the printed
    // page, none leads in from the corner.
    EXPECT_EQ(Segs(c.LinesIn(kGray)),
              (std::vector<Seg>{{149, 466, 209, 466}, {269, 466, 309, 466}}));
    EXPECT_EQ(s->peaks[5].startLevel, 7);
    EXPECT_EQ(s->peaks[5].endLevel, 0);

    std::vector<DrawOp> numbers;
    // No substance names are set here, so the texts turned by 90 degrees are the peak numbers.
    for (const auto& op : c.Of(DrawOp::Text))
        if (op.font.rotation == 90) numbers.push_back(op);
    ASSERT_EQ(numbers.size(), 5u);
    const int apexColumn[] = {129, 219, 239, 259, 199};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i].text, std::to_string(i + 1));
        // The number starts 4 pixels left of the apex column, which is the apex point + 9.
        EXPECT_EQ(numbers[i].x1, apexColumn[i] - 4);
        EXPECT_EQ(numbers[i].y1, 590);
        // The fifth apex at 190 lies before the fourth at 250; a number out of order like this is
        // red instead of teal.
        EXPECT_EQ(numbers[i].font.color, i == 4 ? kRed : kTeal) << i;
    }
    // Texts after the marking are upright again.
    EXPECT_EQ(c.ops().back().font.rotation, 0);
}

// A peak is shown when both its start and its end lie in the window; an apex inside does not
// suffice.
TEST(Marking, PeaksOutsideTheWindowAreSkipped) {
    auto s = Plot();
    // The window still spans 600 s, so the scale is unchanged and point p moves to column p - 150
    // + 9: the start at 400 is in column 259.
    s->view.windowStart = 150;
    s->view.windowEnd = 750;
    s->pointCount = 900;
    AddPeak(*s, 140, 200, 'M', 170);  // start left of the window, apex inside
    AddPeak(*s, 700, 760, 'M', 730);  // end right of the window
    AddPeak(*s, 400, 420, 'M', 410);
    RecordingCanvas c;
    RedrawView(*s, c);
    EXPECT_EQ(Segs(CopyLinesIn(c, kRed)), (std::vector<Seg>{{259, 454, 259, 478}}));
    EXPECT_EQ(c.LinesIn(kGreen).size(), 1u);
    std::vector<std::string> numbers;
    for (const auto& op : c.Of(DrawOp::Text))
        if (op.font.rotation == 90) numbers.push_back(op.text);
    // A skipped peak keeps its number, so the third peak is still 3 and not 1.
    EXPECT_EQ(numbers, (std::vector<std::string>{"3"}));
}

TEST(Marking, LevelsNearTheFrameEdgesDrawNoMarks) {
    auto s = Plot();
    // Row of 32767 is far above the frame: the start mark and the number row
    // are not taken; the end at 0 still shows.
    for (int p = 100; p <= 110; ++p) s->workSignal[p] = 32767;
    // 32767 / 73 is 449 pixels, which puts the start level on row 17, next to the frame's top at
    // 16; a mark reaching 12 pixels up would leave the frame. The end at point 140 has signal 0
    // and an ordinary row.
    AddPeak(*s, 100, 140, 'M', 120);
    s->pointCount = 50;  // the curve ends at row 466 in column 58
    RecordingCanvas c;
    RedrawView(*s, c);
    EXPECT_TRUE(CopyLinesIn(c, kRed).empty());
    // Start and end are judged separately, so losing the start mark does not take the end mark
    // away.
    EXPECT_EQ(c.LinesIn(kGreen).size(), 1u);
    EXPECT_TRUE(c.LinesIn(kLime).empty());  // no baseline start to join
    // The number row stays where the curve ended, which is inside the plot.
    std::vector<DrawOp> numbers;
    for (const auto& op : c.Of(DrawOp::Text))
        if (op.font.rotation == 90) numbers.push_back(op);
    ASSERT_EQ(numbers.size(), 1u);
    // The number is still drawn at the apex: 120 + 9 - 4 = 125.
    EXPECT_EQ(numbers[0].x1, 125);
}

// The order of the rules shows in the combined cases: the standard peak's blue replaces the
// reference peak's maroon, and the clipped red replaces both.
TEST(SubstanceNames, ColourRulesLaterWins) {
    struct Case {
        bool relative, internalStandard, clipped;
        Color color;
    } cases[] = {
        {false, false, false, kTeal},
        {true, false, false, kMaroon},  // peak 2 is the reference peak
        {true, true, false, kBlue},     // and the standard peak
        {false, true, false, kBlue},
        {true, false, true, kRed},  // clipped wins over the reference
        {true, true, true, kRed},
    };
    for (const auto& c : cases) {
        auto s = Plot();
        AddPeak(*s, 100, 140, 'M', 120);
        AddPeak(*s, 200, 240, 'M', 220);
        s->peaks[1].substance = "Метан"_cp;
        s->peaks[2].substance = "CO2";
        s->params.criterion =
            c.relative ? IdentCriterion::RelativeTime : IdentCriterion::AbsoluteTime;
        // Reference and standard peak are set to 2 in each case; they count only when the
        // criterion or the method calls for them, as the first, teal case shows.
        s->params.referencePeak = 2;
        s->params.quantMethod =
            c.internalStandard ? QuantMethod::InternalStandard : QuantMethod::AbsoluteCalibration;
        s->params.standardPeak = 2;
        s->peaks[2].clipped = c.clipped;
        RecordingCanvas rc;
        RedrawView(*s, rc);
        const auto methane = rc.TextsEqual("Метан"_cp);
        ASSERT_EQ(methane.size(), 1u);
        // Peak 1 has no special role, so its name stays teal in each case.
        EXPECT_EQ(methane[0].font.color, kTeal);
        EXPECT_EQ(methane[0].font.rotation, 90);
        EXPECT_EQ(methane[0].x1, 129 - 6);
        // The row allows 6 pixels a character: five letters give 30, and the three of CO2 give 18
        // further down. Counting bytes works because the code page uses one byte a letter.
        EXPECT_EQ(methane[0].y1, 16 + 15 + 30);
        const auto co2 = rc.TextsEqual("CO2");
        ASSERT_EQ(co2.size(), 1u);
        EXPECT_EQ(co2[0].font.color, c.color) << c.relative << c.internalStandard << c.clipped;
        EXPECT_EQ(co2[0].y1, 16 + 15 + 18);
    }
}

// The name's column has to be between 9 and 601 to be drawn: apex 6 gives 9 and is shown, apex 5
// gives 8 and is not; apex 598 gives 601, and 599 is one too far.
TEST(SubstanceNames, OnlyWithinTheFrame) {
    struct Case {
        int apex;
        bool shown;
    } cases[] = {{5, false}, {6, true}, {598, true}, {599, false}};  // x = apex + 9 - 6
    for (const auto& c : cases) {
        auto s = Plot();
        // The peak itself spans nearly the whole window and stays visible, so the apex alone
        // decides whether the name appears.
        AddPeak(*s, 1, 599, 'M', c.apex);
        s->peaks[1].substance = "X";
        RecordingCanvas rc;
        RedrawView(*s, rc);
        EXPECT_EQ(rc.TextsEqual("X").size(), c.shown ? 1u : 0u) << c.apex;
    }
}

// 50 degrees for 5 minutes, 10 degrees a minute to 250, held to minute 35.
TemperatureProgram Programme() {
    TemperatureProgram tp;
    // n is the number of the last node, so three segments join four nodes, 0 to 3.
    tp.n = 3;
    const std::int16_t times[] = {0, 5, 25, 35}, temps[] = {50, 50, 250, 250};
    for (std::size_t j = 0; j < 4; ++j) {
        tp.time[j] = times[j];
        tp.temperature[j] = temps[j];
    }
    // The scale's maximum equals the highest temperature, so 250 degrees reach the frame's top:
    // 466 - 250 x 1.8 = 16.
    tp.scaleMaximum = 250;
    return tp;
}

// A segment crossing an edge is cut there at the interpolated temperature. In the second case
// minute 10 lies between 50 degrees at minute 5 and 250 at minute 25, which is 100 degrees: 466 -
// 180 = 286. In the first case node 1 is at 9 + 5 x 600 / 35 = 95.
TEST(TemperatureTrace, NodesAndCutting) {
    struct Case {
        double start, end;
        std::vector<Seg> segments;
    } cases[] = {
        // 600/35 px a minute, 1.8 px a degree above the zero line at 466.
        {0, 2100, {{9, 376, 95, 376}, {95, 376, 438, 16}, {438, 16, 609, 16}}},
        // Minutes 10 .. 30: node 1 is left of the plot, node 3 right of it.
        {600, 1800, {{9, 286, 459, 16}, {459, 16, 609, 16}}},
        // Minutes 0 .. 4: only the first segment, cut at the right edge.
        {0, 240, {{9, 376, 609, 376}}},
        // Minutes 40 .. 50: every node is left of the plot.
        {2400, 3000, {}},
    };
    for (const auto& c : cases) {
        auto s = Plot();
        s->temperature = Programme();
        s->view.temperatureShown = true;
        s->view.windowStart = c.start;
        s->view.windowEnd = static_cast<int>(c.end);
        // Without points there is no curve, and without peaks no marks, so the red lines left are
        // the trace.
        s->pointCount = 0;
        RecordingCanvas rc;
        RedrawView(*s, rc);
        EXPECT_EQ(Segs(CopyLinesIn(rc, kRed)), c.segments) << c.start << ".." << c.end;
    }
}

// The first round switches the trace off. The second leaves it on but sets the last node to the 50
// degrees of node 0, which is enough for no trace to be drawn, although node 2 is still at 250.
TEST(TemperatureTrace, NotDrawnWhenOffOrIsothermal) {
    for (int variant = 0; variant < 2; ++variant) {
        auto s = Plot();
        s->temperature = Programme();
        s->view.temperatureShown = variant != 0;
        if (variant == 1) s->temperature.temperature[3] = 50;
        s->view.windowEnd = 2100;
        RecordingCanvas rc;
        RedrawView(*s, rc);
        EXPECT_TRUE(CopyLinesIn(rc, kRed).empty()) << variant;
    }
}

TEST(Ruler, XorLineLastAndPenBackToCopy) {
    auto s = Plot();
    s->view.rulerX = 300;
    RecordingCanvas c;
    RedrawView(*s, c);
    const DrawOp& last = c.ops().back();
    EXPECT_EQ(last.kind, DrawOp::Line);
    // The line stops 2 pixels short of the frame at both ends, so it does not touch the border.
    EXPECT_EQ(Seg(last.x1, last.y1, last.x2, last.y2), Seg(300, 18, 300, 614));
    EXPECT_EQ(last.pen.color, kRed);
    // Drawing the same line again with Xor restores what was under it, so the ruler can be moved
    // without a full redraw. It has to be drawn last for that.
    EXPECT_EQ(last.pen.mode, PenMode::Xor);
    // A pen left in Xor mode would blend whatever is drawn next with the picture instead of
    // covering it.
    EXPECT_EQ(c.pen().mode, PenMode::Copy);
}

// The value is units x 10000 / 2097152 mV times ten to the gain exponent: 20000 gives 95.37 x 10 =
// 953.7 mV. Larger values change to volts, judged without the sign, as the last but one case shows
// with -15625 mV.
TEST(Ruler, ReadoutTexts) {
    struct Case {
        int gainExponent;
        std::int16_t value;
        const char* signal;
    } cases[] = {
        {1, 20000, " 953.7 мВ"},  // 0.9537 V
        {1, 32767, " 1.562 В"},   // 1.5625 V less one unit
        {0, -3277, " -15.6 мВ"}, {2, -32768, "-15.625 В"}, {0, 0, "   0.0 мВ"},
    };
    for (const auto& c : cases) {
        auto s = Plot();
        // Column 19 is 10 pixels right of the frame's left edge at 1 s a pixel; 10 s are 0.17 min.
        s->view.rulerX = 19;  // 10 s: point 10
        s->header.gainExponent = static_cast<std::uint8_t>(c.gainExponent);
        s->workSignal[10] = c.value;
        s->view.offset = 500;  // not applied to the readout
        RecordingCanvas rc;
        const RulerReadout r = RedrawView(*s, rc);
        EXPECT_EQ(r.time, "  0.17 м"_cp);
        EXPECT_EQ(r.signal, Cp1251(c.signal)) << c.value;
        // The state holds no temperature programme here, so there is nothing to show.
        EXPECT_EQ(r.temperature, "");
    }
}

// Between nodes the temperature is interpolated: at minute 15 it is 50 + 200 x (15 - 5) / 20 =
// 150. After the last node its value holds, so minute 90 still gives 250.
TEST(Ruler, ProgrammeTemperature) {
    const TemperatureProgram tp = Programme();
    struct Case {
        double minutes, degrees;
    } cases[] = {{0, 50},     {2, 50},   {5, 50},   {15, 150},
                 {24.5, 245}, {25, 250}, {35, 250}, {90, 250}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ProgrammeTemperature(tp, c.minutes), c.degrees) << c.minutes;

    auto s = Plot();
    s->temperature = tp;
    s->view.windowEnd = 2100;  // 3.5 s a pixel
    // 257 x 3.5 is 899.5 s, read as 900 s or 15.00 min. That is past the 600 points, and time and
    // temperature are still given.
    s->view.rulerX = 9 + 257;  // 900 s: 15 minutes
    EXPECT_EQ(RulerReadoutOf(*s).time, " 15.00 м"_cp);
    // Plot switches the trace off, yet the readout gives the temperature: it depends on the
    // programme and not on the trace being shown.
    EXPECT_EQ(RulerReadoutOf(*s).temperature, "150.0 гр"_cp);
}

// The magnification is limited to 0.5 .. 1024 and the limited value is written back, so later
// steps see what was drawn. The units a pixel stay at 73 at 1024 times, so magnification is
// applied separately.
TEST(Redraw, ClampsMagnificationAndStoresWhatItComputed) {
    auto s = Plot();
    s->view.magnification = 5000;
    s->view.windowStart = 60;
    s->view.windowEnd = 660;
    RecordingCanvas c;
    RedrawView(*s, c);
    EXPECT_EQ(s->view.magnification, 1024);
    const ViewGeometry g = ViewGeometry::Of(*s);
    EXPECT_EQ(g.unitsPerPixel, 73);
    EXPECT_DOUBLE_EQ(g.pointsPerPixel, 1.0);
    // The window starts at 60 s with one point a second, so the first point is 60.
    EXPECT_EQ(g.firstVisiblePoint, 60);
    s->view.magnification = 0;
    RedrawView(*s, c);
    EXPECT_EQ(s->view.magnification, 0.5);
}

// Width, window length and tick step are all 0 here, each a possible divisor. Reaching the ruler
// as the last operation shows that the redraw ran to its end.
TEST(Redraw, TinyOrEmptyPlotDrawsWithoutTicks) {
    auto s = Plot();
    ViewLayout(*s, PixelArea{0, 0, 41, 27});  // H = 10, W = 0
    s->view.windowEnd = 0;
    AddPeak(*s, 1, 2, 'M', 1);
    RecordingCanvas c;
    RedrawView(*s, c);
    EXPECT_EQ(c.ops().back().pen.mode, PenMode::Xor);
}

// One end of the lines walks down the left side and then along the bottom, the other along the top
// and then down the right side, one pixel a line. The inset area is 12 wide and 8 high, so i runs
// from 0 to 12 + 8 = 20, which makes 21 lines.
TEST(BlankView, FanFromCornerToCorner) {
    RecordingCanvas c;
    DrawBlankView(c, 28, 24);  // inset: l = 8, t = 8, r = 20, b = 16; g = 20
    const auto lines = c.Of(DrawOp::Line);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(Seg(lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2), Seg(8, 8, 8, 8));
    EXPECT_EQ(Seg(lines[4].x1, lines[4].y1, lines[4].x2, lines[4].y2), Seg(8, 12, 12, 8));
    EXPECT_EQ(Seg(lines[8].x1, lines[8].y1, lines[8].x2, lines[8].y2), Seg(8, 16, 16, 8));
    // The first end turned the lower left corner at i = 8 and has gone 4 pixels along the bottom;
    // the second has just reached the upper right corner.
    EXPECT_EQ(Seg(lines[12].x1, lines[12].y1, lines[12].x2, lines[12].y2), Seg(12, 16, 20, 8));
    EXPECT_EQ(Seg(lines[20].x1, lines[20].y1, lines[20].x2, lines[20].y2), Seg(20, 16, 20, 16));
    // The colours fit 63 + 63 x cos: at i = 0 the cosine is 1 and each part is 126, or 0x7E. At i
    // = 10 red is 63 - 63 x 0.1455 = 54.
    EXPECT_EQ(lines[0].pen.color, Rgb(0x7E7E7E));
    // i = 10: cos(8) -> red 54, cos(4) -> green 22, cos(2) -> blue 37.
    EXPECT_EQ(lines[10].pen.color, (Color{54, 22, 37}));
    RecordingCanvas none;
    // A width of 16 is used up by the 8-pixel inset on both sides, so nothing is drawn.
    DrawBlankView(none, 16, 100);
    EXPECT_TRUE(none.ops().empty());
}

// An overlaid curve is drawn on top of an existing picture, so its layer must bring no clearing,
// frame, axes, marks or names. RedrawLayers draws the full picture but leaves out the ruler.
TEST(Layers, OverlayDrawsOnlyTheCurveLayerAndSubtractionNoRuler) {
    auto s = Plot();
    AddPeak(*s, 100, 140, 'M', 120);
    s->peaks[1].substance = "X";
    s->view.overlayCount = 1;
    s->currentFileName = "H2A.hrm";
    s->temperature = Programme();
    s->view.temperatureShown = true;
    s->view.windowEnd = 2100;
    RecordingCanvas overlay;
    DrawCurveLayer(*s, overlay);
    EXPECT_TRUE(overlay.Of(DrawOp::Rect).empty());
    // Axes, ticks and frame are navy, so no navy line means none of them was drawn.
    EXPECT_TRUE(overlay.LinesIn(kNavy).empty());
    EXPECT_FALSE(overlay.LinesIn(kGreen).empty());  // the curve in colour 1
    // Three segments of the programme; a peak's start mark or the ruler would add to the count.
    EXPECT_EQ(overlay.LinesIn(kRed).size(), 3u);    // the temperature trace only
    const auto label = overlay.TextsEqual("H2A.hrm");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].x1, 9 + 10 + 60);
    EXPECT_TRUE(overlay.TextsEqual("X").empty());

    RecordingCanvas layers;
    RedrawLayers(*s, layers);
    EXPECT_EQ(layers.Of(DrawOp::Rect).size(), 2u);
    EXPECT_EQ(layers.TextsEqual("X").size(), 1u);
    // The ruler is what uses the Xor pen, so Copy throughout means it was left out.
    for (const auto& op : layers.ops()) EXPECT_EQ(op.pen.mode, PenMode::Copy);
}

TEST(Redraw, ArbitraryStatesStayInsideThePlot) {
    // The fixed seed repeats the same states on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(7);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 200; ++round) {
        auto s = std::make_unique<WorkState>();
        // Braces evaluate the four calls from left to right; as plain function arguments their
        // order would be unspecified. Right may come out less than left and bottom less than top.
        ViewLayout(*s, PixelArea{any(-20, 50), any(-20, 50), any(-20, 900), any(-20, 700)});
        // About one state in four has a frequency of 0, which would be a divisor if used
        // unchecked.
        s->samplingFrequency = any(0, 3) == 0 ? 0.0 : any(1, 400) / 4.0;
        s->decimationWidth = any(0, 255);
        s->pointCount = any(0, kMaxPoints);
        s->view.windowStart = any(0, 70000);
        s->view.windowEnd = any(0, 70000);
        s->view.magnification = any(-5, 5000) / 3.0;
        s->view.offset = any(-32768, 32767);
        s->view.zeroLine = any(-1000, 1000);
        s->view.rulerX = any(-100, 1000);
        s->view.overlayCount = any(0, 255);
        s->header.gainExponent = static_cast<std::uint8_t>(any(0, 255));
        // The step is drawn anew each time, so the signal is mostly zeros with spikes at irregular
        // distances.
        for (int i = 1; i <= kMaxPoints; i += any(1, 500))
            s->workSignal[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(any(-32768, 32767));
        // The count may go beyond the 255 marks filled below, so the drawing has to limit it by
        // itself.
        s->peaks.markCount = any(0, 300);
        for (std::size_t k = 1; k < 256; ++k) {
            s->peaks[k].start = static_cast<std::uint16_t>(any(0, 65535));
            s->peaks[k].end = static_cast<std::uint16_t>(any(0, 65535));
            s->peaks[k].apex = static_cast<std::uint16_t>(any(0, 65535));
            // 'x' is a kind that none of the other tests use, and starts may lie after ends, so
            // the drawing cannot count on well-formed marks.
            s->peaks[k].kind = "MBGEx"[any(0, 4)];
            s->peaks[k].substance = std::string(static_cast<std::size_t>(any(0, 40)), 'a');
        }
        // n may be negative or exceed the 12 nodes filled below, so the trace has to limit it
        // before indexing.
        s->temperature.n = any(-2, 14);
        for (std::size_t j = 0; j < 12; ++j) {
            s->temperature.time[j] = static_cast<std::int16_t>(any(-100, 30000));
            s->temperature.temperature[j] = static_cast<std::int16_t>(any(-300, 30000));
        }
        s->temperature.scaleMaximum = any(-10, 400);
        s->view.temperatureShown = any(0, 1) == 1;
        RecordingCanvas c;
        const RulerReadout r = RedrawView(*s, c);
        EXPECT_FALSE(r.time.empty());
        const PixelArea f = s->view.plotFrame;
        // Red, green, navy and gray lines are also marks, traces and axes.
        const Color curve = CurveColor(s->view.overlayCount);
        // When the curve shares its colour with marks, traces or axes, its lines cannot be told
        // apart and the round checks only that the redraw completes and gives a time text.
        const bool own = curve != kRed && curve != kGreen && curve != kNavy && curve != kGray;
        for (const auto& op : c.LinesIn(curve)) {
            if (!own) break;
            // Ruler lines and columns outside the frame are passed over. With right less than left
            // this skips each line.
            if (op.pen.mode != PenMode::Copy || op.x2 < f.left || op.x2 >= f.right) continue;
            // The smaller and larger of top and bottom are taken because the random frame may be
            // upside down.
            ASSERT_GE(op.y2, std::min(f.top, f.bottom)) << round;
            ASSERT_LE(op.y2, std::max(f.top, f.bottom)) << round;
        }
        // The picture is often larger than this canvas, so drawing reaches past its edges. Nothing
        // is compared; the redraw has to get through, here with a state the first redraw has
        // already adjusted.
        PixelCanvas pixels(64, 48);
        RedrawView(*s, pixels);
    }
}

}  // namespace
}  // namespace ks
