/*
 * Checks the arithmetic between screen pixels and the chromatogram: columns to points and seconds,
 * signal values to rows, and the frame and zero line that follow from the drawing area.
 * ViewGeometry::Of works from the state as it is when called, so each test fills the state first
 * and asks again after a change. Several cases sit exactly on a half, because rounding goes to the
 * even neighbour. The last test covers the placing of the main window's panels.
 */
#include <gtest/gtest.h>

#include <memory>

#include "view/view_geometry.h"
#include "view/window_layout.h"

namespace ks {
namespace {

// Frame L=100..R=700 (W 600), T=16..B=616 (H 600); f = 10 Hz, w = 2.
std::unique_ptr<WorkState> Framed(double start, double end) {
    // 10 Hz with 2 samples a point makes 5 points a second. The start keeps its fraction, while
    // the end is cut to whole seconds.
    auto s = std::make_unique<WorkState>();
    ViewLayout(*s, PixelArea{91, 0, 732, 617});
    s->samplingFrequency = 10;
    s->decimationWidth = 2;
    s->view.windowStart = start;
    s->view.windowEnd = static_cast<int>(end);
    return s;
}

// The zero line lies a quarter of the frame's height above its bottom: for 66..649 that is 649 -
// 583 / 4 = 503.25, rounded to 503.
TEST(ViewGeometry, FrameZeroLineAndUnitsFollowTheArea) {
    const PixelArea f = PlotFrameOf(PixelArea{8, 50, 808, 650});
    EXPECT_EQ(f.left, 17);
    EXPECT_EQ(f.top, 66);
    EXPECT_EQ(f.right, 776);
    EXPECT_EQ(f.bottom, 649);

    struct Case {
        int top, bottom, zero;
    } zeros[] = {
        {66, 649, 503},  // 649 - 145.75
        {10, 12, 12},    // 11.5 rounds to even
        {11, 13, 12},    // 12.5 rounds to even
    };
    for (const auto& c : zeros)
        EXPECT_EQ(ZeroLevelFor(PixelArea{0, c.top, 10, c.bottom}), c.zero) << c.top;

    // The values match 32768 units spread over three quarters of the height: 32768 / 450 = 72.8,
    // so 73. A height of zero or less gives the largest 16-bit value instead of a division by
    // zero.
    struct UnitsCase {
        int height, units;
    } units[] = {{600, 73}, {583, 75}, {200, 218}, {0, 32767}, {-5, 32767}};
    for (const auto& c : units) EXPECT_EQ(UnitsPerPixelFor(c.height), c.units) << c.height;
}

// 3600 s on 600 pixels are 6 s a pixel, 30 points. CurvePoint is one more than ClickPoint in each
// column, as the curve's points count from 1.
TEST(ViewGeometry, PointsAndColumnsBothWays) {
    auto s = Framed(0, 3600);
    const ViewGeometry g = ViewGeometry::Of(*s);
    EXPECT_DOUBLE_EQ(g.pointsPerPixel, 30.0);
    EXPECT_EQ(g.firstVisiblePoint, 0);
    struct Case {
        int column;
        long long curvePoint, clickPoint;
    } columns[] = {{100, 1, 0}, {101, 31, 30}, {110, 301, 300}, {700, 18001, 18000}};
    for (const auto& c : columns) {
        EXPECT_EQ(g.CurvePoint(c.column), c.curvePoint) << c.column;
        EXPECT_EQ(g.ClickPoint(c.column), c.clickPoint) << c.column;
    }
    struct PointCase {
        // 15, 45 and 75 lie half way between columns: 0.5 goes to 0, 1.5 to 2 and 2.5 to 2, so the
        // last two share column 102.
        long long point, column;
    } points[] = {{0, 100}, {15, 100}, {31, 101}, {45, 102}, {75, 102}, {18000, 700}};
    for (const auto& c : points) EXPECT_EQ(g.ColumnOfPoint(c.point), c.column) << c.point;
    EXPECT_DOUBLE_EQ(g.SecondsAtColumn(110), 60.0);
}

TEST(ViewGeometry, WindowStartShiftsThePoints) {
    struct Case {
        double start;
        int firstVisible;
    } cases[] = {{90, 450}, {0.1, 0}, {0.3, 2}, {0.5, 2}, {0.7, 4}};  // rnd(5 S), halves to even
    for (const auto& c : cases) {
        auto s = Framed(c.start, 3600);
        EXPECT_EQ(ViewGeometry::Of(*s).firstVisiblePoint, c.firstVisible) << c.start;
    }
    // Both ends move by 90 s, so the scale stays at 30 points a pixel and only the first visible
    // point changes, to 450.
    auto s = Framed(90, 3690);
    const ViewGeometry g = ViewGeometry::Of(*s);
    EXPECT_EQ(g.CurvePoint(100), 451);
    EXPECT_EQ(g.ColumnOfPoint(450), 100);
    EXPECT_EQ(g.ColumnOfPoint(449), 100);  // -1/30 rounds to 0
    // A point before the window gets a column left of the frame; the result is not held to the
    // plot.
    EXPECT_EQ(g.ColumnOfPoint(420), 99);
    EXPECT_DOUBLE_EQ(g.SecondsAtColumn(100), 90.0);
}

// With no width there is no scale to divide by. Point 500, at 100 s, keeps the left edge, and its
// neighbours must fall outside on their own side.
TEST(ViewGeometry, EmptyTimeWindowPutsOtherPointsOutside) {
    auto s = Framed(100, 100);
    const ViewGeometry g = ViewGeometry::Of(*s);
    EXPECT_EQ(g.pointsPerPixel, 0.0);
    EXPECT_EQ(g.ColumnOfPoint(500), g.left);
    EXPECT_LT(g.ColumnOfPoint(499), g.left);
    EXPECT_GT(g.ColumnOfPoint(501), g.right);
}

// The row is zeroLine - (value + offset) x magnification / 73. Larger values lie higher, and the
// magnification is held to 0.5 to 1024 here as well.
TEST(ViewGeometry, RowsScaleWithMagnificationAndOffset) {
    auto s = Framed(0, 3600);
    s->view.zeroLine = 500;
    struct Case {
        double magnification;
        int offset;
        double value, row;
    } cases[] = {
        {1, 0, 730, 490},  // 73 units a pixel
        {2, 0, 730, 480},    {1, 73, 0, 499},
        {1, -730, 730, 500}, {0.1, 0, 730, 495},  // clamped to 0.5
        {5000, 0, 73, -524},                      // clamped to 1024; not limited to the plot
    };
    for (const auto& c : cases) {
        s->view.magnification = c.magnification;
        s->view.offset = c.offset;
        EXPECT_DOUBLE_EQ(ViewGeometry::Of(*s).RowOfValue(c.value), c.row)
            << c.magnification << " " << c.offset;
    }
}

TEST(ViewGeometry, LayoutResetAndRuler) {
    WorkState s;
    // Set before the reset, which takes the end of the window from it.
    s.durationSeconds = 1234;
    s.view.magnification = 8;
    s.view.offset = 40;
    s.view.windowStart = 60;
    s.view.fragmentShown = true;
    const PixelArea area = ViewAreaOf(800, 500, 10);
    EXPECT_EQ(area.left, 8);
    EXPECT_EQ(area.top, 40);
    EXPECT_EQ(area.right, 792);
    EXPECT_EQ(area.bottom, 492);
    ViewReset(s, area);
    EXPECT_EQ(s.view.plotFrame.left, 17);
    EXPECT_EQ(s.view.rulerX, 19);
    EXPECT_EQ(s.view.windowStart, 0);
    EXPECT_EQ(s.view.windowEnd, 1234);
    EXPECT_EQ(s.view.magnification, 1);
    EXPECT_EQ(s.view.offset, 0);
    EXPECT_FALSE(s.view.fragmentShown);
    EXPECT_EQ(s.view.zeroLine, ZeroLevelFor(s.view.plotFrame));

    struct Case {
        int press, ruler;
    } presses[] = {{0, 17}, {17, 17}, {400, 400}, {760, 760}, {761, 760}, {5000, 760}};
    for (const auto& c : presses) {
        // The ruler is held to the frame, 17 to 760. The last press leaves it at 760, so the
        // narrower frame further down has to pull it in.
        RulerMoveTo(s, c.press);
        EXPECT_EQ(s.view.rulerX, c.ruler) << c.press;
    }

    // A resize keeps the window, magnification and offset; the ruler stays inside.
    s.view.windowStart = 30;
    s.view.magnification = 4;
    s.view.offset = 7;
    // The extra argument makes the area 100 high instead of 20, so its bottom is 40 + 100. The new
    // right edge of the frame is 400 - 32 = 368.
    ViewLayout(s, PixelArea{8, 40, 400, 60}, 100);
    EXPECT_EQ(s.view.drawingArea.bottom, 140);
    EXPECT_EQ(s.view.plotFrame.bottom, 139);
    EXPECT_EQ(s.view.rulerX, 368);
    EXPECT_EQ(s.view.zeroLine, ZeroLevelFor(s.view.plotFrame));
    EXPECT_EQ(s.view.windowStart, 30);
    EXPECT_EQ(s.view.magnification, 4);
    EXPECT_EQ(s.view.offset, 7);
    ViewLayout(s, PixelArea{8, 40, 400, 60});
    EXPECT_EQ(s.view.drawingArea.bottom, 60);
}

// Most positions are a fixed distance from the right edge: the ruler panel is at width - 240, but
// at least 392, a limit first passed at 633. The edit panel moves out to the ruler panel's place
// only in the maximized case.
TEST(MainWindowLayout, PanelsFollowTheWidth) {
    struct Case {
        int width;
        bool maximized;
        int comment, ruler, edit, dw, editPanel;
        bool extra;
    } cases[] = {
        {1024, false, 944, 784, 959, 984, 392, false},
        {1920, true, 1840, 1680, 1855, 1880, 1680, true},
        {600, false, 520, 392, 535, 560, 392, false},  // ruler panel not left of 392
        {632, false, 552, 392, 567, 592, 392, false},
        {633, false, 553, 393, 568, 593, 392, false},
    };
    for (const auto& c : cases) {
        const MainWindowLayout l = MainWindowLayoutFor(c.width, c.maximized);
        EXPECT_EQ(l.commentWidth, c.comment) << c.width;
        EXPECT_EQ(l.rulerPanelX, c.ruler) << c.width;
        EXPECT_EQ(l.commentEditX, c.edit) << c.width;
        EXPECT_EQ(l.commentDwX, c.dw) << c.width;
        EXPECT_EQ(l.editPanelX, c.editPanel) << c.width;
        EXPECT_EQ(l.extraShown, c.extra) << c.width;
    }
    // The buttons need 64 pixels beyond the second value; one pixel less hides them.
    EXPECT_TRUE(TableButtonsShown(864, 800));
    EXPECT_FALSE(TableButtonsShown(863, 800));
    EXPECT_EQ(PromptLineY(PixelArea{8, 40, 400, 300}), 280);
    EXPECT_EQ(GridHeightFor(200), 168);
}

}  // namespace
}  // namespace ks
