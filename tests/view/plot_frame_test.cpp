// The x/y graph geometry: expected pixels worked by hand from the linear map
// (left + (x - xMin) x width / (xMax - xMin); rows from the bottom).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "view/plot_draw.h"
#include "view/plot_frame.h"
#include "view/recording_canvas.h"

namespace ks {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

PlotFrame XFrame(int left, int right, double xMin, double xMax) {
    // The order is left, top, right, bottom, then the x range and the y range. Rows and y values
    // are fixed here because only columns are checked.
    return PlotFrame::Of(left, 0, right, 100, xMin, xMax, 0, 1);
}

TEST(PlotFrame, DataToColumnWithEachRounding) {
    // Each row gives the exact pixel and its four roundings. With 0..200 on columns 10..110, x = 1
    // lands at 10 + 1 * 100 / 200 = 10.5 and goes to the even 10, while x = 3 lands at 11.5 and
    // goes to 12. Floor and TowardZero part only below zero: x = -71 gives -21 * 50 / 100 = -10.5,
    // so -11 against -10. An empty range gives the middle column, and NaN the column of the
    // minimum.
    struct Case {
        const char* name;
        PlotFrame frame;
        double x;
        double pixel;
        int halfEven, floor, ceil, towardZero;
    } cases[] = {
        {"plain", XFrame(10, 110, 0, 100), 50, 60, 60, 60, 60, 60},
        {"half pixel, even below", XFrame(10, 110, 0, 200), 1, 10.5, 10, 10, 11, 10},
        {"half pixel, even above", XFrame(10, 110, 0, 200), 3, 11.5, 12, 11, 12, 11},
        {"negative values", XFrame(0, 50, -50, 50), -71, -10.5, -10, -11, -10, -10},
        {"negative, inside", XFrame(0, 50, -50, 50), -20, 15, 15, 15, 15, 15},
        {"reversed range", XFrame(0, 100, 100, 0), 30, 70, 70, 70, 70, 70},
        {"reversed edges are swapped", XFrame(110, 10, 0, 100), 50, 60, 60, 60, 60, 60},
        {"min == max: the middle", XFrame(0, 101, 5, 5), 123, 50.5, 50, 50, 51, 50},
        {"one pixel wide", XFrame(7, 7, 0, 10), 3, 7, 7, 7, 7, 7},
        {"NaN at the min", XFrame(10, 110, 0, 100), kNaN, 10, 10, 10, 10, 10},
        {"very small range", XFrame(0, 400, 1e-12, 5e-12), 2.0025e-12, 100.25, 100, 100, 101, 100},
        {"very large range", XFrame(0, 300, 0, 3e12), 1.50025e12, 150.025, 150, 150, 151, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a rounding argument XPixel returns the fractional pixel, so this comparison
        // allows for floating-point noise; the rounded results below must match exactly.
        EXPECT_DOUBLE_EQ(c.frame.XPixel(c.x), c.pixel);
        EXPECT_EQ(c.frame.XPixel(c.x, PixelRounding::HalfEven), c.halfEven);
        EXPECT_EQ(c.frame.XPixel(c.x, PixelRounding::Floor), c.floor);
        EXPECT_EQ(c.frame.XPixel(c.x, PixelRounding::Ceil), c.ceil);
        EXPECT_EQ(c.frame.XPixel(c.x, PixelRounding::TowardZero), c.towardZero);
    }
}

TEST(PlotFrame, RowsGrowDownward) {
    // Rows 20..220, y 0..100: two rows a unit.
    const PlotFrame up = PlotFrame::Of(0, 20, 100, 220, 0, 1, 0, 100);
    // Swapped y limits are kept, not sorted: the first limit always belongs to the bottom row, so
    // 100 sits at row 220 and 0 at row 20. Swapped pixel edges, in contrast, are put in order.
    const PlotFrame down = PlotFrame::Of(0, 20, 100, 220, 0, 1, 100, 0);
    // In the upright frame y = 25 is 50 rows above 220, row 170; reversed, it is 50 rows below 20,
    // row 70. Two cases end on a half row and go to the even one: -10.25 gives 220 + 20.5 = 240.5,
    // so 240, and the middle of rows 20 and 221 is 120.5, so 120.
    struct Case {
        const char* name;
        PlotFrame frame;
        double y;
        int row;
    } cases[] = {
        {"min at the bottom", up, 0, 220},
        {"max at the top", up, 100, 20},
        {"inside", up, 25, 170},
        {"below the range", up, -10.25, 240},
        {"reversed: min at the top", down, 0, 20},
        {"reversed: inside", down, 25, 70},
        {"one pixel high", PlotFrame::Of(0, 5, 9, 5, 0, 1, 0, 100), 80, 5},
        {"min == max: the middle", PlotFrame::Of(0, 20, 9, 221, 0, 1, -3, -3), 7, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.frame.YPixel(c.y, PixelRounding::HalfEven), c.row);
    }
}

TEST(PlotFrame, FarValuesSaturateInsteadOfOverflowing) {
    // Converting a double outside the range of int is undefined in C++, so the limit has to be
    // applied before the conversion, for infinity as well.
    const PlotFrame f = PlotFrame::Of(0, 0, 100, 100, 0, 1, 0, 1);
    EXPECT_EQ(f.XPixel(1e300, PixelRounding::Floor), kPixelLimit);
    EXPECT_EQ(f.XPixel(-1e300, PixelRounding::Ceil), -kPixelLimit);
    // The sign turns round, since larger y values lie at smaller rows.
    EXPECT_EQ(f.YPixel(1e300, PixelRounding::HalfEven), -kPixelLimit);  // far above
    EXPECT_EQ(f.XPixel(std::numeric_limits<double>::infinity(), PixelRounding::TowardZero),
              kPixelLimit);
}

TEST(PlotFrame, PixelToDataInvertsTheMapping) {
    // Pixels outside the frame are extrapolated, not clamped: column 0 is 10 left of the frame at
    // one unit a pixel, so x = -10, and row 240 is 20 below it at half a unit a row, so y = -10.
    // In the reversed frame column 10 of 50 gives 50 - 10 * 100 / 50 = 30. A frame of one pixel
    // has no scale to divide by and answers with the middle of its range, whatever pixel is asked
    // for.
    struct Case {
        const char* name;
        PlotFrame frame;
        double px, py;
        double x, y;
    } cases[] = {
        {"plain", PlotFrame::Of(10, 20, 110, 220, 0, 100, 0, 100), 60, 170, 50, 25},
        {"negative and reversed", PlotFrame::Of(0, 0, 50, 50, 50, -50, -1, -3), 10, 0, 30, -3},
        {"outside the frame", PlotFrame::Of(10, 20, 110, 220, 0, 100, 0, 100), 0, 240, -10, -10},
        {"one pixel: the middle of the range", PlotFrame::Of(7, 4, 7, 4, 0, 10, -2, 2), 100, -9, 5,
         0},
        {"min == max: that value", PlotFrame::Of(0, 0, 99, 99, 4, 4, -1, -1), 33, 66, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.frame.XValue(c.px), c.x);
        EXPECT_DOUBLE_EQ(c.frame.YValue(c.py), c.y);
    }
    // Round trip through the unrounded pixel, for ranges of very different size.
    for (const PlotFrame& f : {PlotFrame::Of(3, 5, 640, 480, -1e-9, 4e-9, 1e12, -7e12),
                               PlotFrame::Of(0, 0, 1, 1, -0.5, 0.5, 10, 20)}) {
        // The values below 0 and above 1 lie outside the frame, where the two directions must
        // still agree.
        for (double t : {-0.3, 0.0, 0.37, 1.0, 2.5}) {
            const double x = f.xMin + t * (f.xMax - f.xMin), y = f.yMin + t * (f.yMax - f.yMin);
            // The tolerance is a fraction of the range, because the ranges go from 1 up to 8e12
            // and down to 5e-9 and no fixed error would suit them all.
            EXPECT_NEAR(f.XValue(f.XPixel(x)), x, 1e-12 * std::abs(f.xMax - f.xMin)) << t;
            EXPECT_NEAR(f.YValue(f.YPixel(y)), y, 1e-12 * std::abs(f.yMax - f.yMin)) << t;
        }
    }
}

// The nice step just below `step` (5 -> 2, 2 -> 1, 1 -> 0.5).
double StepBelow(double step) {
    // The small addend keeps an exact power of ten in its own decade when log10 comes out just
    // under the whole number. Otherwise the mantissa would be 10 and the last branch below would
    // return far too small a step. The step must be above 0 for the logarithm.
    const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const long mantissa = std::lround(step / decade);
    // For 50 the decade is 10 and the mantissa 5, so the result is 20. A mantissa other than 5 or
    // 2 is taken as 1.
    return mantissa == 5 ? 2 * decade : mantissa == 2 ? decade : decade / 2;
}

TEST(PlotFrame, TicksAtANiceStepAtLeastMinPixelsApart) {
    // The step is the smallest of 1, 2 or 5 times a power of ten that keeps ticks minPixels apart.
    // With 0..100 on 300 pixels a unit is 3 pixels, 50 pixels need 16.7 units, and the step is 20;
    // on 200 pixels they need 25 units, and the step is 50.
    struct Case {
        const char* name;
        double min, max;
        int pixels, minPixels;
        // The step is 0 when no scale exists, for an empty range or a frame without extent. It
        // stays set when the range merely holds no multiple of it, as for 1..9 with a step of 50.
        double step;
        // Digits after the point that the step needs: 1 for 0.2, 12 for 1e-12 and 0 for whole
        // steps.
        int decimals;
        // Ticks are multiples of the step and not counted from the minimum, so -0.93..-0.41 with
        // 0.2 gives -0.8 and -0.6. They ascend even when the range is reversed.
        std::vector<double> values;
    } cases[] = {
        {"decade", 0, 100, 500, 50, 10, 0, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"two", 0, 100, 300, 50, 20, 0, {0, 20, 40, 60, 80, 100}},
        {"five", 0, 100, 200, 50, 50, 0, {0, 50, 100}},
        {"spacing exactly the minimum", 0, 10, 100, 20, 2, 0, {0, 2, 4, 6, 8, 10}},
        {"across zero", -3.7, 4.2, 160, 40, 2, 0, {-2, 0, 2, 4}},
        {"negative only", -0.93, -0.41, 100, 30, 0.2, 1, {-0.8, -0.6}},
        {"reversed range lists ascending", 100, 0, 200, 50, 50, 0, {0, 50, 100}},
        {"decimals without drift", 0.1, 0.7, 600, 100, 0.1, 1, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}},
        {"large offset",
         1000000.1,
         1000000.6,
         500,
         100,
         0.1,
         1,
         {1000000.1, 1000000.2, 1000000.3, 1000000.4, 1000000.5, 1000000.6}},
        {"very small range",
         1e-12,
         5e-12,
         400,
         100,
         1e-12,
         12,
         {1e-12, 2e-12, 3e-12, 4e-12, 5e-12}},
        {"very large range", 0, 3e12, 300, 100, 1e12, 0, {0, 1e12, 2e12, 3e12}},
        {"narrow frame: one tick", 0, 10, 5, 20, 50, 0, {0}},
        {"no tick inside", 1, 9, 5, 20, 50, 0, {}},
        {"min == max: its value", 5, 5, 300, 50, 0, 0, {5}},
        {"one pixel: none", 0, 10, 0, 20, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both axes get the same length and range, so one expected row serves XTicks and YTicks.
        const PlotFrame f = PlotFrame::Of(0, 0, c.pixels, c.pixels, c.min, c.max, c.min, c.max);
        for (const AxisTicks& t : {f.XTicks(c.minPixels), f.YTicks(c.minPixels)}) {
            EXPECT_DOUBLE_EQ(t.step, c.step);
            EXPECT_EQ(t.decimals, c.decimals);
            EXPECT_EQ(t.values, c.values);  // exact: each value is the shortest decimal
        }
        // An empty range would make the scale below a division by zero, and StepBelow cannot take
        // 0.
        if (c.step > 0) {
            const double pixelsPerUnit = c.pixels / std::abs(c.max - c.min);
            EXPECT_GE(c.step * pixelsPerUnit, c.minPixels * (1 - 1e-12));
            // The next smaller nice step must be too tight, which proves that the chosen one is
            // the smallest. For 0..10 on 100 pixels the step 2 gives exactly the 20 required, and
            // 1 would give 10.
            EXPECT_LT(StepBelow(c.step) * pixelsPerUnit, c.minPixels);
            const auto ticks = f.XTicks(c.minPixels).values;
            // Measured on the mapped ticks themselves. The allowance is wider than above because
            // ticks near 1000000 lose digits when subtracted. With one tick or none the loop does
            // nothing.
            for (std::size_t i = 1; i < ticks.size(); ++i)
                EXPECT_GE(std::abs(f.XPixel(ticks[i]) - f.XPixel(ticks[i - 1])),
                          c.minPixels * (1 - 1e-6));
        }
    }
}

TEST(PlotFrame, NiceStepForAnyScale) {
    // The ideal step is minPixels / pixelsPerUnit, rounded up to a nice one: 30 / 1e6 = 3e-5
    // becomes 5e-5, and a scale of -2 gives 30 / 2 = 15, so 20. A scale of 0 must return 0, not
    // divide.
    struct Case {
        const char* name;
        double pixelsPerUnit;
        int minPixels;
        double step;
    } cases[] = {
        {"one to one", 1, 1, 1},
        {"just over a power of ten", 1, 11, 20},
        {"just under two", 1, 19, 20},
        {"fine", 1e6, 30, 5e-5},
        {"coarse", 1e-9, 30, 5e10},
        {"negative scale counts as its size", -2, 30, 20},
        {"zero pixels a unit: no step", 0, 30, 0},
        {"minimum below one pixel counts as one", 1, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NiceTickStep(c.pixelsPerUnit, c.minPixels), c.step) << c.name;
}

TEST(PlotFrame, ContainsAndClamps) {
    const PlotFrame f = PlotFrame::Of(10, 20, 110, 220, 5, -5, 0, 100);
    struct Case {
        const char* name;
        int px, py;
        bool inside;
        int column, row;
    } pixels[] = {
        {"corner top left", 10, 20, true, 10, 20},
        {"corner bottom right", 110, 220, true, 110, 220},
        {"left of the frame", 9, 50, false, 10, 50},
        {"below the frame", 50, 221, false, 50, 220},
        {"far above and right", 5000, -5000, false, 110, 20},
    };
    for (const auto& c : pixels) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.Contains(c.px, c.py), c.inside);
        EXPECT_EQ(f.ClampColumn(c.px), c.column);
        EXPECT_EQ(f.ClampRow(c.py), c.row);
    }
    // A frame of one pixel still contains that pixel and nothing beside it.
    const PlotFrame dot = PlotFrame::Of(3, 4, 3, 4, 0, 1, 0, 1);
    EXPECT_TRUE(dot.Contains(3, 4));
    EXPECT_FALSE(dot.Contains(4, 4));
    EXPECT_FALSE(dot.Contains(3, 5));
    EXPECT_EQ(dot.ClampColumn(-7), 3);

    // The reversed x range clamps the same as the plain one.
    EXPECT_EQ(f.ClampX(7), 5);
    // The limits must be put in order before clamping: here xMin is 5 and xMax is -5, and
    // std::clamp with its low bound above its high one is undefined.
    EXPECT_EQ(f.ClampX(-7), -5);
    EXPECT_EQ(f.ClampX(1.5), 1.5);
    EXPECT_EQ(f.ClampY(-0.5), 0);
    EXPECT_EQ(f.ClampY(100.5), 100);
    // NaN passes through unchanged. It is not equal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(f.ClampY(kNaN)));
}

TEST(PlotFrame, NearestPointWithinTheRadius) {
    // One pixel a unit, rows from 100 at y = 0.
    const PlotFrame f = PlotFrame::Of(0, 0, 100, 100, 0, 100, 0, 100);
    // In pixels these are (10, 90), (10.8, 90), (20, 80), (22, 80) and (50, 50), then a point
    // without a column, and last (-30, 130) outside the frame.
    const std::vector<DataPoint> points = {
        {10, 10}, {10.8, 10}, {20, 20}, {22, 20}, {50, 50}, {kNaN, 60}, {-30, -30},
    };
    // The radius is in pixels and inclusive: (50, 53) is 3 from point 4 and finds it, (50, 54) is
    // 4 away and does not. From (21, 80) points 2 and 3 are both 1 away, and the lower index wins.
    // The frame's edges do not limit the search.
    struct Case {
        const char* name;
        int px, py;
        double radius;
        std::optional<std::size_t> index;
    } cases[] = {
        {"on a point", 10, 90, 3, 0},
        {"the nearer of two", 11, 90, 3, 1},
        {"a tie goes to the first", 21, 80, 3, 2},
        {"exactly on the radius", 50, 53, 3, 4},
        {"just beyond the radius", 50, 54, 3, std::nullopt},
        {"NaN point is skipped", 60, 40, 5, std::nullopt},
        {"outside the frame too", -30, 130, 1, 6},
        {"zero radius needs the exact pixel", 22, 80, 0, 3},
        {"negative radius finds nothing", 10, 90, -1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.NearestPoint(c.px, c.py, points, c.radius), c.index) << c.name;
    // An empty list gives no index, just as a list with nothing near enough.
    EXPECT_EQ(f.NearestPoint(10, 90, {}, 5), std::nullopt);
}

TEST(PlotDraw, TickLabelsUseTheAxisDecimals) {
    // Ordinary fixed formatting keeps the sign of a value that rounds to zero, giving "-0.00" or
    // "-0"; labels must drop it. The value 3e12 does not fit in 32 bits, so a label cannot go
    // through such an integer.
    struct Case {
        const char* name;
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {"integer", 50, 0, "50"},
        {"binary noise hidden", 0.30000000000000004, 1, "0.3"},
        {"negative", -0.4, 1, "-0.4"},
        {"tiny negative reads as zero", -0.0001, 2, "0.00"},
        {"negative zero", -0.0, 0, "0"},
        {"very large", 3e12, 0, "3000000000000"},
        {"very small", 2e-12, 12, "0.000000000002"},
    };
    for (const auto& c : cases) EXPECT_EQ(TickLabel(c.value, c.decimals), c.text) << c.name;
}

// Columns 40..240 for x 0..100 (two pixels a unit), rows 110..10 for y -1..1
// (50 a unit): x ticks every 50 (at 0, 50, 100), y ticks every 1.
TEST(PlotDraw, FrameTicksAndLabelsOnTheRecordingCanvas) {
    const PlotFrame f = PlotFrame::Of(40, 10, 240, 110, 0, 100, -1, 1);
    // This canvas keeps a list of the drawing calls in their order, so positions can be checked
    // without reading pixels.
    RecordingCanvas c;
    DrawPlotFrame(c, f);
    const auto lines = c.LinesIn(colors::kNavy);
    // Four sides come first, then three x ticks at indices 4 to 6 and three y ticks at 7 to 9; the
    // indices used below depend on that order.
    ASSERT_EQ(lines.size(), 4u + 3u + 3u);
    // Each side starts where the one before ended. As a line leaves out its end pixel, this closed
    // round is what fills all four corners.
    const int outline[4][4] = {
        {40, 10, 240, 10}, {240, 10, 240, 110}, {240, 110, 40, 110}, {40, 110, 40, 10}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].x1, outline[i][0]);
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].y1, outline[i][1]);
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].x2, outline[i][2]);
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].y2, outline[i][3]);
    }
    // Ticks 4 pixels outside the frame (a line leaves out its end pixel).
    EXPECT_EQ(lines[5].x1, 140);
    // Index 5 is the tick for x = 50, at column 40 + 50 * 2 = 140, and starts one row below the
    // frame's bottom edge at 110.
    EXPECT_EQ(lines[5].y1, 111);
    EXPECT_EQ(lines[5].y2, 115);
    EXPECT_EQ(lines[8].x1, 39);
    EXPECT_EQ(lines[8].x2, 35);
    // Index 8 is the tick for y = 0, at row 110 - 50 = 60.
    EXPECT_EQ(lines[8].y1, 60);

    std::vector<std::string> texts;
    for (const auto& op : c.Of(DrawOp::Text)) texts.push_back(op.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "50", "100", "-1", "0", "1"}));
    // "50" centred under its tick; "-1" right-aligned two pixels left of its
    // tick, half a font height up.
    const auto fifty = c.TextsEqual("50");
    ASSERT_EQ(fifty.size(), 1u);
    // Two characters are 12 pixels wide on this canvas, so half the width is 6. "50" and "-1" are
    // looked up because each occurs once, while "0" labels both axes.
    EXPECT_EQ(fifty[0].x1, 140 - 6);
    EXPECT_EQ(fifty[0].y1, 116);
    EXPECT_EQ(fifty[0].font.color, colors::kNavy);
    const auto minusOne = c.TextsEqual("-1");
    ASSERT_EQ(minusOne.size(), 1u);
    // The text ends 6 pixels left of the frame, 4 for the tick and 2 for the gap, and starts its
    // own 12 pixels before that, at column 22.
    EXPECT_EQ(minusOne[0].x1, 40 - 6 - 12);
    EXPECT_EQ(minusOne[0].y1, 110 - 5);
}

TEST(PlotDraw, CurveBreaksAtANaNPoint) {
    const PlotFrame f = PlotFrame::Of(40, 10, 240, 110, 0, 100, -1, 1);
    RecordingCanvas c;
    // The curve is drawn in the pen colour the caller has set, whereas DrawPlotFrame chose navy
    // without being told.
    c.SetPenColor(colors::kBlue);
    // The pixels are (40, 110), (140, 60), none, (240, 10) and (190, 35). The last x is smaller
    // than the one before it, which shows that points are joined in list order and not sorted.
    const std::vector<DataPoint> points = {{0, -1}, {50, 0}, {kNaN, 0}, {100, 1}, {75, 0.5}};
    DrawPlotCurve(c, f, points);
    const auto lines = c.LinesIn(colors::kBlue);
    // Bridging the NaN point would add a third line, from (140, 60) to (240, 10).
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ((std::vector<int>{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
              (std::vector<int>{40, 110, 140, 60}));
    EXPECT_EQ((std::vector<int>{lines[1].x1, lines[1].y1, lines[1].x2, lines[1].y2}),
              (std::vector<int>{240, 10, 190, 35}));
}

}  // namespace
}  // namespace ks
