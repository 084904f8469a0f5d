/*
 * Converts between signal points, raw values, seconds and pixels through a snapshot of the work
 * state. ViewLayout stores the frame, zero line and ruler; ViewGeometry::Of reads them and derives
 * the scales that the conversions use. A snapshot does not follow later changes, so take it after
 * the layout, time window or magnification is set.
 */
#include "view/view_geometry.h"

#include <algorithm>

#include "core/numbers.h"

namespace ks {

PixelArea PlotFrameOf(const PixelArea& a) {
    return PixelArea{a.left + 9, a.top + 16, a.right - 32, a.bottom - 1};
}

int UnitsPerPixelFor(int plotHeight) {
    if (plotHeight <= 0) return 32767;
    // 131068 is 4 x 32767, so a height of 400 gives 109.2, rounded to 109, and 32767 / 109 is
    // about 300 pixels, three quarters of the plot.
    return static_cast<int>(std::clamp<long long>(Rnd(131068.0 / plotHeight / 3.0), 1, 32767));
}

int ZeroLevelFor(const PixelArea& f) {
    return static_cast<int>(Rnd(f.bottom - 0.25 * (f.bottom - f.top)));
}

double ClampMagnification(double m) {
    if (!(m >= kMinMagnification)) return kMinMagnification;  // NaN too
    return std::min(m, kMaxMagnification);
}

ViewGeometry ViewGeometry::Of(const WorkState& state) {
    const ViewState& v = state.view;
    ViewGeometry g;
    g.left = v.plotFrame.left;
    g.top = v.plotFrame.top;
    g.right = v.plotFrame.right;
    g.bottom = v.plotFrame.bottom;
    g.windowStart = v.windowStart;
    g.windowEnd = v.windowEnd;
    g.frequency = state.samplingFrequency;
    g.decimationWidth = std::max(1, state.decimationWidth);
    g.zeroLevelY = v.zeroLine;
    g.signalOffset = v.offset;
    g.magnification = ClampMagnification(v.magnification);
    g.unitsPerPixel = UnitsPerPixelFor(g.Height());
    const int w = g.Width();
    // 60 s at 10 Hz with decimation 1 over 600 pixels gives 1 point per pixel. A frame without
    // width gives 0, which ColumnOfPoint handles apart.
    g.pointsPerPixel =
        w > 0 ? (g.windowEnd - g.windowStart) * g.frequency / (g.decimationWidth * w) : 0.0;
    g.firstVisiblePoint = static_cast<int>(
        std::clamp<long long>(Rnd(g.frequency * g.windowStart / g.decimationWidth), 0, 65535));
    return g;
}

long long ViewGeometry::CurvePoint(int x) const {
    return Rnd(pointsPerPixel * (x - left) + 1 + firstVisiblePoint);
}

long long ViewGeometry::ColumnOfPoint(long long p) const {
    // Also catches a reversed time window and keeps the division below from meeting zero.
    if (pointsPerPixel <= 0) {
        if (p == firstVisiblePoint) return left;
        return p < firstVisiblePoint ? left - 1 : right + 1;
    }
    return Rnd(static_cast<double>(p - firstVisiblePoint) / pointsPerPixel) + left;
}

double ViewGeometry::RowOfValue(double value) const {
    return zeroLevelY - (value + signalOffset) * magnification / unitsPerPixel;
}

long long ViewGeometry::ClickPoint(int x) const {
    // The offset is rounded before the first point is added, so halves go to an even offset: 0.5
    // with first point 1 gives 1, where rounding the sum 1.5 would give 2.
    return Rnd(pointsPerPixel * (x - left)) + firstVisiblePoint;
}

double ViewGeometry::SecondsAtColumn(int x) const {
    if (frequency <= 0) return windowStart;
    // Whole points are converted, so the time steps from point to point instead of following each
    // pixel.
    return windowStart +
           decimationWidth * static_cast<double>(Rnd(pointsPerPixel * (x - left))) / frequency;
}

int ViewGeometry::ClampColumn(int x) const {
    return std::clamp(x, left, std::max(left, right));
}

void ViewLayout(WorkState& state, PixelArea area, int minHeight) {
    if (minHeight > 0 && area.bottom - area.top < minHeight) area.bottom = area.top + minHeight;
    ViewState& v = state.view;
    v.drawingArea = area;
    v.plotFrame = PlotFrameOf(area);
    v.zeroLine = ZeroLevelFor(v.plotFrame);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow; an area narrower than 41 pixels gives such a frame.
    v.rulerX =
        std::clamp(v.rulerX, v.plotFrame.left, std::max(v.plotFrame.left, v.plotFrame.right));
}

PixelArea ViewAreaOf(int paintWidth, int paintHeight, int commentTop) {
    return PixelArea{8, commentTop + 30, paintWidth - 8, paintHeight - 8};
}

void ViewReset(WorkState& state, PixelArea drawingArea) {
    ViewLayout(state, drawingArea);
    ViewState& v = state.view;
    v.windowStart = 0;
    v.windowEnd = std::clamp(state.durationSeconds, 0, 65535);
    v.rulerX = v.plotFrame.left + 2;
    v.magnification = 1.0;
    v.offset = 0;
    v.fragmentShown = false;
    // A rectangle armed for the previous chromatogram has no meaning now.
    v.fragmentArmed = false;
    v.tuningArmed = false;
    v.dragging = false;
}

void RulerMoveTo(WorkState& state, int x) {
    const PixelArea& f = state.view.plotFrame;
    state.view.rulerX = std::clamp(x, f.left, std::max(f.left, f.right));
}

}  // namespace ks
