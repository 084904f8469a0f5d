// The geometry of an x/y graph (calibration graph, verification and
// modelling windows, trend graph): data ranges against a pixel rectangle,
// both ways, with ticks, hit tests and clamping. A plain value the drawing,
// the mouse handling and the printed page share. The chromatogram view keeps
// its own ViewGeometry: its rounding is fixed by the file formats.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace ks {

// How a data value that falls between two pixels becomes a pixel; the
// callers say which, because a graph's lines and its hit tests differ.
enum class PixelRounding {
    HalfEven,    // rnd: nearest, halves to even (the system's own rounding)
    Floor,       // toward minus infinity
    Ceil,        // toward plus infinity
    TowardZero,  // truncation
};

// Values far outside any frame end up this far out, so that a line towards
// them still points the right way and no int overflows.
constexpr int kPixelLimit = 1 << 30;

struct DataPoint {
    double x = 0, y = 0;
};

// The ticks of one axis: the step, how many decimals its labels need and the
// tick values inside the range, ascending.
struct AxisTicks {
    double step = 0;
    int decimals = 0;
    std::vector<double> values;
};

// The smallest step 1, 2 or 5 x 10^k such that `step` data units span at
// least minPixels pixels at `pixelsPerUnit`; 0 when none can (no pixels).
double NiceTickStep(double pixelsPerUnit, int minPixels);

struct PlotFrame {
    // Pixel rectangle, both edges inclusive: xMin sits on column `left`, xMax
    // on `right`; yMin on row `bottom`, yMax on row `top` (rows grow downward).
    int left = 0, top = 0, right = 0, bottom = 0;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;

    // A range may be reversed (min > max): the axis then runs the other way.
    // A degenerate range (min == max) puts every value in the middle of the
    // rectangle; a rectangle one pixel wide (left == right) puts every pixel
    // on the middle of the range. Edges given the wrong way round are swapped.
    static PlotFrame Of(int left, int top, int right, int bottom, double xMin, double xMax,
                        double yMin, double yMax);

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }

    // Data to pixel, not rounded. NaN maps to the pixel of the range's min.
    double XPixel(double x) const;
    double YPixel(double y) const;
    // Data to pixel, rounded as asked and kept within +-kPixelLimit.
    int XPixel(double x, PixelRounding rounding) const;
    int YPixel(double y, PixelRounding rounding) const;

    // Pixel to data: the exact inverse of the unrounded mapping.
    double XValue(double px) const;
    double YValue(double py) const;

    bool Contains(int px, int py) const {
        return px >= left && px <= right && py >= top && py <= bottom;
    }
    int ClampColumn(int px) const;
    int ClampRow(int py) const;
    // Within the range, whichever way round it is given. NaN stays NaN.
    double ClampX(double x) const;
    double ClampY(double y) const;

    // The point whose pixel lies nearest to (px, py) and no farther than
    // radius pixels; on a tie the first. Points with a NaN are skipped.
    std::optional<std::size_t> NearestPoint(int px, int py, std::span<const DataPoint> points,
                                            double radius) const;

    // Ticks at least minPixels apart; a degenerate range has its one value
    // as its only tick, a rectangle without room for a step has none.
    AxisTicks XTicks(int minPixels) const;
    AxisTicks YTicks(int minPixels) const;
};

}  // namespace ks
