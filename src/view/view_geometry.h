// The coordinate model of the chromatogram view: where a point, a signal value
// or a time falls on the screen and back, with the view's own rounding
// (rnd halves to even). A plain value built from the work state; drawing,
// clicks, the ruler and printing all go through it.
#pragma once

#include "core/work_state.h"

namespace ks {

using PixelArea = ViewState::Area;

constexpr double kMinMagnification = 0.5;
constexpr double kMaxMagnification = 1024.0;

// The framed plot inside a drawing area: 9 pixels of room on the left, 32 on
// the right for the signal labels, 16 on top for the time labels.
PixelArea PlotFrameOf(const PixelArea& drawingArea);

// Raw units per pixel at magnification 1: the full positive range 32767 spans
// three quarters of a plot of the given height. At least 1.
int UnitsPerPixelFor(int plotHeight);

// The zero line at three quarters of the plot height from its top.
int ZeroLevelFor(const PixelArea& plotFrame);

double ClampMagnification(double m);

struct ViewGeometry {
    int left = 0, top = 0, right = 0, bottom = 0;  // plot frame L, T, R, B
    double windowStart = 0, windowEnd = 0;         // S, E in seconds
    double frequency = 0;                          // f, Hz
    int decimationWidth = 1;                       // w
    int zeroLevelY = 0;
    int signalOffset = 0;
    double magnification = 1;
    int unitsPerPixel = 1;
    double pointsPerPixel = 0;
    int firstVisiblePoint = 0;

    // The geometry of the state's view with the per-redraw values computed
    // afresh (the state itself is not changed).
    static ViewGeometry Of(const WorkState& state);

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }

    // The point drawn in column x: rnd(pointsPerPixel x (x - L) + 1 + first).
    long long CurvePoint(int x) const;
    // The column of point p: rnd((p - first) / pointsPerPixel) + L. With an
    // empty time window every point other than the first visible one falls
    // outside the frame.
    long long ColumnOfPoint(long long p) const;
    // Pixel row of a raw signal value, not rounded and not limited.
    double RowOfValue(double value) const;
    // The point under the ruler in column x, as clicks on the view use it.
    long long ClickPoint(int x) const;
    // Time in seconds under the ruler in column x.
    double SecondsAtColumn(int x) const;
    int ClampColumn(int x) const;
    bool InPlot(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Places the view in a drawing area (the window's layout decides the area):
// the plot frame follows, the zero line returns to three quarters of the plot
// height and the ruler stays within the frame. A positive minHeight keeps the
// area at least that high (the splitter above the table panel).
void ViewLayout(WorkState& state, PixelArea drawingArea, int minHeight = 0);

// The drawing area of a paint area of the given size whose comment line has
// its top at commentTop (at opening: bottom = height - 8).
PixelArea ViewAreaOf(int paintWidth, int paintHeight, int commentTop);

// The view of a freshly opened chromatogram: the whole recording, the ruler
// near the left edge, magnification 1, no offset, no fragment.
void ViewReset(WorkState& state, PixelArea drawingArea);

// Moves the ruler to the pressed column, limited to the plot frame.
void RulerMoveTo(WorkState& state, int x);

}  // namespace ks
