/*
 * Tests the calibration graph from stored responses to readings under the cursor. Points are taken
 * from a response table, fitted by a line through FitCalibrationLine, and scaled by FullRange and
 * ScaleGraphAxes into axes that map values to pixels. ReadingsAt and FragmentRange go back from
 * pixels to values and so depend on those axes being valid. Expected numbers are worked by hand,
 * and a missing value is checked through the text shown for it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calib/calibration_graph.h"
#include "core/cp1251.h"
#include "core/numbers.h"
#include "support/case_name.h"

namespace ks {
namespace {

// The line is y = a x + b and r is its correlation coefficient. The three numbers are not looked
// at when valid is false.
struct FitCase {
    const char* name;
    std::vector<GraphPoint> points;
    bool valid;
    double a, b, r;
};

class FitCases : public ::testing::TestWithParam<FitCase> {};

// Worked by hand from the sums with the origin as one more point.
TEST_P(FitCases, LeastSquaresWithTheOrigin) {
    const FitCase& c = GetParam();
    const GraphFit f = FitCalibrationLine(c.points);
    EXPECT_EQ(f.valid, c.valid);
    if (!c.valid) {
        // An invalid fit shows a dash whatever number is passed.
        EXPECT_EQ(FitValueText(f, f.a), "-");
        return;
    }
    EXPECT_NEAR(f.a, c.a, 1e-12);
    EXPECT_NEAR(f.b, c.b, 1e-12);
    EXPECT_NEAR(f.r, c.r, 1e-12);
}

// In Scattered, b = (4 - 2 x 3) / 3 = -2/3, so the origin counts as a point but the line need not
// pass through it. AllAtZero has Sxx = 0 and therefore no slope.
INSTANTIATE_TEST_SUITE_P(
    Calibration, FitCases,
    ::testing::Values(
        FitCase{"TwoPointsOnALine", {{100, 1}, {200, 2}}, true, 0.01, 0, 1},
        // n' = 2: Sxy = 200, Sxx = 10000, Syy = 4.
        FitCase{"OnePoint", {{100, 2}}, true, 0.02, 0, 1},
        // n' = 3: Sxy = 3*8 - 3*4 = 12, Sxx = 3*5 - 9 = 6, Syy = 3*16 - 16 = 32.
        FitCase{"Scattered", {{1, 0}, {2, 4}}, true, 2, -2.0 / 3, 12 / std::sqrt(6.0 * 32)},
        FitCase{"NoPoint", {}, false, 0, 0, 0},
        FitCase{"AllAtZero", {{0, 1}, {0, 2}}, false, 0, 0, 0}),
    test::CaseName{});

TEST(CalibrationGraph, FitTexts) {
    const GraphFit f = FitCalibrationLine({{100, 1}, {200, 2}});
    EXPECT_EQ(FitValueText(f, f.a), "     0.01000");
    EXPECT_EQ(FitValueText(f, f.b), "     0.00000");
    EXPECT_EQ(FitValueText(f, f.r), "     1.00000");
}

struct ReadingCase {
    const char* name;
    std::vector<GraphPoint> points;
    double sp;
    const char* reads;  // "" for none
};

class ReadingCases : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingCases, ConcentrationAtTheCursor) {
    const ReadingCase& c = GetParam();
    const auto v = ConcentrationAt(c.points, c.sp);
    // A missing reading becomes an empty string, so one comparison covers both outcomes.
    EXPECT_EQ(v ? FixedText(*v, 8, 2) : std::string(), c.reads);
}

// Readings run along straight pieces between neighbouring points, starting at the origin, and not
// along the fitted line: for (100, 1) and (200, 3) the value at 50 is 0.50, while the fit would
// give about 0.58. The last point itself is readable, but nothing is extrapolated beyond it.
INSTANTIATE_TEST_SUITE_P(
    Calibration, ReadingCases,
    ::testing::Values(ReadingCase{"BetweenTwoPoints", {{100, 1}, {200, 2}}, 150, "    1.50"},
                      ReadingCase{"BeyondTheLast", {{100, 1}, {200, 2}}, 250, ""},
                      ReadingCase{
                          "BeforeTheFirstFromTheOrigin", {{100, 1}, {200, 3}}, 50, "    0.50"},
                      ReadingCase{"AtTheLast", {{100, 1}, {200, 3}}, 200, "    3.00"},
                      ReadingCase{"OnePoint", {{100, 2}}, 50, "    1.00"},
                      ReadingCase{"NoPoint", {}, 0, ""}),
    test::CaseName{});

TEST(CalibrationGraph, CursorReadingsThroughThePixels) {
    const std::vector<GraphPoint> points{{100, 1}, {200, 2}};
    const GraphRect rect = ScreenGraphRect(430, 324);
    const GraphAxes axes =
        ScaleGraphAxes(FullRange(points), rect.left, rect.top, rect.right, rect.bottom);
    ASSERT_TRUE(axes.valid);
    // Range 200: sx 100 halved once to 50 (nx 3, then 5); y range 2: sy 1
    // halved to 0.5 (ny 3, then 5).
    EXPECT_EQ(axes.nx, 5);
    EXPECT_DOUBLE_EQ(axes.sx, 50);
    EXPECT_EQ(axes.ny, 5);
    EXPECT_DOUBLE_EQ(axes.sy, 0.5);
    EXPECT_EQ(axes.px, 79);  // (426 - 30) div 5
    EXPECT_EQ(axes.py, 60);  // (304 - 4) div 5
    EXPECT_EQ(axes.xDecimals, 0);
    EXPECT_EQ(axes.yDecimals, 1);
    // 150 is three steps of 50, each 79 pixels wide, hence 237 from the left edge.
    const int at150 = axes.XPixel(150);
    EXPECT_EQ(at150, 30 + 237);
    const CursorReadings r = ReadingsAt(axes, points, at150);
    EXPECT_EQ(r.area, "  150.00");
    EXPECT_EQ(r.concentration, "    1.50");
    // 250 still lies inside the plot, at pixel 425, but past the last point, so the concentration
    // is a star.
    EXPECT_EQ(ReadingsAt(axes, points, axes.XPixel(250)).concentration, "  *");
    // The plot starts at pixel 30, so one pixel further left has no area either.
    EXPECT_EQ(ReadingsAt(axes, points, 29).area, "  *");
}

TEST(CalibrationGraph, NarrowYRangeIsWidened) {
    // The y range of 0.02 is too narrow, and 0.05 is added on both sides.
    const GraphAxes axes = ScaleGraphAxes({0, 100, 0, 0.02}, 30, 4, 426, 304);
    EXPECT_DOUBLE_EQ(axes.range.yMin, -0.05);
    EXPECT_DOUBLE_EQ(axes.range.yMax, 0.07);
    EXPECT_TRUE(axes.valid);
}

TEST(CalibrationGraph, DegenerateRangesHaveNoScale) {
    EXPECT_FALSE(ScaleGraphAxes(FullRange({}), 30, 4, 426, 304).valid);
    // Both points have x = 0, so the x range has no width to divide into steps.
    EXPECT_FALSE(ScaleGraphAxes(FullRange({{0, 1}, {0, 2}}), 30, 4, 426, 304).valid);
    const GraphAxes none = ScaleGraphAxes(FullRange({}), 30, 4, 426, 304);
    // Readings on invalid axes must give the star and not divide by a missing scale.
    EXPECT_EQ(ReadingsAt(none, {}, 100).area, "  *");
}

TEST(CalibrationGraph, SubstancesAndSortedPoints) {
    ResponseTable t;
    for (const char* line : {"  300 1.00000000000000E+0002 1.00000000E+0000 1  0.00B",
                             "  100 3.00000000000000E+0002 3.00000000E+0000 1  0.00A",
                             "  100 1.00000000000000E+0002 1.00000000E+0000 1  0.00A",
                             "  100 2.00000000000000E+0002 5.00000000E+0000 1  0.00C-",
                             "  100 2.00000000000000E+0002 2.00000000E+0000 1  0.00A"})
        t.entries.push_back(ParseResponseLine(line));
    // Substances come in order of first appearance, not sorted. C has just a switched-off entry
    // and is left out.
    EXPECT_EQ(GraphSubstances(t), (std::vector<std::string>{"B", "A"}));
    // The entries of A are stored with areas 300, 100 and 200; the points must come out ordered by
    // area, each with its own concentration.
    const auto p = GraphPoints(t, "A");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_DOUBLE_EQ(p[0].x, 100);
    EXPECT_DOUBLE_EQ(p[1].x, 200);
    EXPECT_DOUBLE_EQ(p[2].y, 3);
}

TEST(CalibrationGraph, FragmentThenFullView) {
    const std::vector<GraphPoint> points{{100, 1}, {200, 2}};
    const GraphAxes axes = ScaleGraphAxes(FullRange(points), 30, 4, 426, 304);
    // The corners are passed with the larger x first, so the range has to be put in order. All
    // four values lie on whole axis steps, so rounding to pixels loses nothing and the tolerance
    // can be tight.
    const GraphRange f =
        FragmentRange(axes, axes.XPixel(150), axes.YPixel(0.5), axes.XPixel(50), axes.YPixel(1.5));
    EXPECT_NEAR(f.xMin, 50, 1e-9);
    EXPECT_NEAR(f.xMax, 150, 1e-9);
    EXPECT_NEAR(f.yMin, 0.5, 1e-9);
    EXPECT_NEAR(f.yMax, 1.5, 1e-9);
    // The full view is computed from the points again, so the fragment has no effect on it.
    const GraphRange full = FullRange(points);
    EXPECT_EQ(full.xMax, 200);
    EXPECT_EQ(full.yMax, 2);
}

}  // namespace
}  // namespace ks
