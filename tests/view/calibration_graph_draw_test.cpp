/*
 * Draws a small calibration graph onto a recording canvas and checks the recorded operations by
 * kind, color and position. On screen, FullRange gives the data range, ScaleGraphAxes fits it to a
 * pixel rectangle, and the resulting axes both place the drawing and supply the expected pixels.
 * The printed page takes the range instead and scales it itself.
 */
#include "view/calibration_graph_draw.h"

#include <gtest/gtest.h>

#include "core/cp1251.h"
#include "view/print_layout.h"
#include "view/recording_canvas.h"

namespace ks {
namespace {

// Both points lie on C = 0.01 * Sp, so the fit is exact: slope 0.01, intercept 0, correlation 1.
const std::vector<GraphPoint> kPoints{{100, 1}, {200, 2}};

TEST(CalibrationGraphDraw, GridLabelsPointsAndLine) {
    const GraphAxes axes = ScaleGraphAxes(FullRange(kPoints), 30, 4, 426, 304);
    RecordingCanvas c;
    DrawCalibrationGraph(c, axes, kPoints, FitCalibrationLine(kPoints));
    // Six vertical lines (0 .. 250 by 50) and six horizontal ones.
    EXPECT_EQ(c.LinesIn(colors::kGray).size(), 12u);
    EXPECT_EQ(c.TextsEqual("Sp").size(), 1u);
    EXPECT_EQ(c.TextsEqual("C").size(), 1u);
    EXPECT_EQ(c.TextsEqual("200").size(), 1u);
    // y labels width 5 with 1 decimal, none for 0 or the last line.
    EXPECT_EQ(c.TextsEqual("  0.5").size(), 1u);
    EXPECT_TRUE(c.TextsEqual("  0.0").empty());
    EXPECT_TRUE(c.TextsEqual("  2.5").empty());
    const auto squares = c.Of(DrawOp::Rect);
    ASSERT_EQ(squares.size(), 2u);
    // The square starts 2 pixels before the point and is 5 wide, which leaves the point in its
    // middle.
    EXPECT_EQ(squares[0].x1, axes.XPixel(100) - 2);
    EXPECT_EQ(squares[0].x2 - squares[0].x1, 5);
    EXPECT_EQ(squares[0].pen.color, colors::kMaroon);
    // From the origin through both points, maroon; the fitted line navy.
    const auto polyline = c.LinesIn(colors::kMaroon);
    // One segment per point: origin to the first, first to the second.
    ASSERT_EQ(polyline.size(), 2u);
    EXPECT_EQ(polyline[0].x1, axes.XPixel(0));
    EXPECT_EQ(polyline[0].y1, axes.YPixel(0));
    const auto line = c.LinesIn(colors::kNavy);
    ASSERT_EQ(line.size(), 1u);
    // The fitted line stops at the last point's x, where 0.01 * 200 gives 2.
    EXPECT_EQ(line[0].x2, axes.XPixel(200));
    EXPECT_EQ(line[0].y2, axes.YPixel(2));
}

// A lone point at x = 0 leaves the x range without extent, so nothing can be scaled. Only the four
// frame lines remain, and the point itself isn't drawn.
TEST(CalibrationGraphDraw, NoScaleDrawsTheEmptyFrame) {
    const std::vector<GraphPoint> zero{{0, 1}};
    const GraphAxes axes = ScaleGraphAxes(FullRange(zero), 30, 4, 426, 304);
    RecordingCanvas c;
    DrawCalibrationGraph(c, axes, zero, FitCalibrationLine(zero));
    EXPECT_EQ(c.LinesIn(colors::kGray).size(), 4u);
    EXPECT_TRUE(c.Of(DrawOp::Text).empty());
    EXPECT_TRUE(c.Of(DrawOp::Rect).empty());
}

// Exclusive-or drawing undoes itself when repeated, so the cursor can be erased without redrawing
// the graph.
TEST(CalibrationGraphDraw, CursorIsAnExclusiveOrLine) {
    const GraphAxes axes = ScaleGraphAxes(FullRange(kPoints), 30, 4, 426, 304);
    RecordingCanvas c;
    DrawGraphCursor(c, axes, 100);
    ASSERT_EQ(c.ops().size(), 1u);
    const DrawOp& op = c.ops()[0];
    EXPECT_EQ(op.pen.mode, PenMode::Xor);
    EXPECT_EQ(op.pen.color, colors::kRed);
    EXPECT_EQ(op.y1, 6);
    EXPECT_EQ(op.y2, 302);
    // The pen has to be back in copy mode, or whatever is drawn next would be inverted too.
    EXPECT_EQ(c.pen().mode, PenMode::Copy);
}

TEST(CalibrationGraphDraw, PrintedPage) {
    RecordingCanvas c;
    // 600 and 300 are the horizontal and vertical resolutions; they differ so that swapping them
    // shows up in the grid checks.
    DrawCalibrationGraphPage(c, 600, 300, FullRange(kPoints), kPoints, FitCalibrationLine(kPoints),
                             "Метан"_cp);
    EXPECT_EQ(c.TextsEqual("a=     0.01000").size(), 1u);
    EXPECT_EQ(c.TextsEqual("b=     0.00000").size(), 1u);
    EXPECT_EQ(c.TextsEqual("r=     1.00000").size(), 1u);
    EXPECT_EQ(c.TextsEqual("Вещество: Метан. Градуровочный график."_cp).size(), 1u);
    const auto squares = c.Of(DrawOp::Rect);
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_EQ(squares[0].x2 - squares[0].x1, 21);
    EXPECT_EQ(squares[0].pen.color, colors::kRed);
    EXPECT_EQ(c.Of(DrawOp::Text).front().font.size, 8);
    // The grid spans the plot: 30 mm from the left, top at 50 pixels.
    const auto grid = c.LinesIn(colors::kGray);
    ASSERT_FALSE(grid.empty());
    // The first gray line must be the left edge of the grid. 30 mm at 600 dpi is 30 / 25.4 * 600,
    // about 709 pixels.
    EXPECT_EQ(grid.front().x1, PrinterPixels(600, 30));
    EXPECT_EQ(grid.front().y1, 50);
    EXPECT_EQ(grid.front().y2, 50 + PrinterPixels(300, 170));
}

}  // namespace
}  // namespace ks
