// The calibration graphs: the points of one substance from the response
// table, the view ranges, the axis scaling with its halving, the pixels of
// values, the least-squares line through the points and the origin, and the
// readings at the cursor. The drawing is view/calibration_graph_draw.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calib/calibration.h"

namespace ks {

constexpr int kGraphPointLimit = 63;

struct GraphPoint {
    double x = 0;  // reduced area r'
    double y = 0;  // concentration
};

// The distinct substance names of the table in order of first appearance;
// lines ending in "-" are passed over.
std::vector<std::string> GraphSubstances(const ResponseTable& table);
// The points of one substance (at most 63, in file order), sorted by
// ascending x (selection sort: the first of equal x goes first).
std::vector<GraphPoint> GraphPoints(const ResponseTable& table, const std::string& substance);

struct GraphRange {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};
// From 0 to the largest x and y (from -1e9 when there is no point).
GraphRange FullRange(const std::vector<GraphPoint>& points);

// The axes of a view in a plot rectangle. `valid` is false when the range
// has no extent to scale (no point, all points at x = 0): only the frame is
// drawn then.
struct GraphAxes {
    bool valid = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    GraphRange range;  // after the widening of a narrow y range
    double sx = 0, sy = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int nx = 0, ny = 0, px = 0, py = 0;
    int xDecimals = 0, yDecimals = 0;
    double kx = 0, ky = 0;

    int XPixel(double x) const;       // left + rnd(kx (x - x0))
    int YPixel(double y) const;       // bottom - rnd(ky (y - y0))
    double XValue(int column) const;  // x0 + (column - left) / kx
    double YValue(int row) const;     // y0 + (bottom - row) / ky
};
GraphAxes ScaleGraphAxes(const GraphRange& range, int left, int top, int right, int bottom);
// Decimals of tick labels for a step: 3 below 0.1, else the powers of ten
// that make it whole.
int StepDecimals(double step);

// The plot rectangle of the paint box: left 30, right width - 4, top 4,
// bottom height - 20.
struct GraphRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
GraphRect ScreenGraphRect(int width, int height);

// y = a x + b by least squares over the points and the origin. `valid` is
// false when the x values have no spread (no point, all at x = 0).
struct GraphFit {
    bool valid = false;
    double a = 0, b = 0, r = 0;
};
GraphFit FitCalibrationLine(const std::vector<GraphPoint>& points);
// A fit value fixed width 12 with 5 decimals, "-" for an invalid fit.
std::string FitValueText(const GraphFit& fit, double value);

// The concentration read at area sp: nullopt beyond the largest x; with one
// point y1 sp / x1; else linear between the first point past sp and the one
// before it (the origin before the first).
std::optional<double> ConcentrationAt(const std::vector<GraphPoint>& points, double sp);

// The two readings at a cursor column, each width 8 with 2 decimals or "  *".
struct CursorReadings {
    std::string area;
    std::string concentration;
};
CursorReadings ReadingsAt(const GraphAxes& axes, const std::vector<GraphPoint>& points, int column);

// The view of a rubber rectangle (pixels, any corners) with the axes of the
// current view.
GraphRange FragmentRange(const GraphAxes& axes, int x1, int y1, int x2, int y2);

}  // namespace ks
