#include "view/plot_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/numbers.h"

namespace ks {

namespace {

// 10^k exactly while it is representable (|k| <= 22), so that tick values
// come out as the shortest decimals (3 / 10, not 3 x 0.1).
double PowerOfTen(int k) {
    double p = 1;
    for (int i = 0; i < std::min(std::abs(k), 22); ++i) p *= 10;
    if (std::abs(k) > 22) p *= std::pow(10.0, std::abs(k) - 22);
    return k < 0 ? 1 / p : p;
}

// Linear map of [from0, from1] onto [to0, to1]; an empty source range gives
// the middle of the target.
double Map(double v, double from0, double from1, double to0, double to1) {
    if (from1 == from0) return (to0 + to1) / 2;
    return to0 + (v - from0) * (to1 - to0) / (from1 - from0);
}

int RoundPixel(double px, PixelRounding rounding) {
    const double limit = kPixelLimit;
    if (std::isnan(px)) return 0;
    px = std::clamp(px, -limit, limit);
    switch (rounding) {
        case PixelRounding::HalfEven:
            return static_cast<int>(Rnd(px));
        case PixelRounding::Floor:
            return static_cast<int>(std::floor(px));
        case PixelRounding::Ceil:
            return static_cast<int>(std::ceil(px));
        case PixelRounding::TowardZero:
            return static_cast<int>(std::trunc(px));
    }
    return 0;
}

double ClampTo(double v, double a, double b) {
    if (std::isnan(v)) return v;
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

struct Step {
    double value = 0;
    int mantissa = 0;  // 1, 2 or 5
    int exponent = 0;
};

Step NiceStep(double pixelsPerUnit, int minPixels) {
    pixelsPerUnit = std::abs(pixelsPerUnit);
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) return {};
    const double raw = std::max(minPixels, 1) / pixelsPerUnit;
    if (!std::isfinite(raw) || raw <= 0) return {};
    int k = static_cast<int>(std::floor(std::log10(raw)));
    // log10 may land one decade off near a power of ten: start a decade low
    // and take the first step that reaches raw.
    --k;
    for (int tries = 0; tries < 8; ++tries, ++k) {
        for (int m : {1, 2, 5}) {
            const double step = m * PowerOfTen(k);
            if (step * pixelsPerUnit >= std::max(minPixels, 1) * (1 - 1e-12))
                return Step{step, m, k};
        }
    }
    return {};
}

AxisTicks TicksOf(double a, double b, int pixels, int minPixels) {
    AxisTicks ticks;
    if (std::isnan(a) || std::isnan(b)) return ticks;
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (lo == hi) {
        ticks.values.push_back(lo == 0 ? 0.0 : lo);
        return ticks;
    }
    if (pixels <= 0) return ticks;
    const Step s = NiceStep(pixels / (hi - lo), minPixels);
    if (s.value <= 0) return ticks;
    ticks.step = s.value;
    ticks.decimals = std::max(0, -s.exponent);
    // Ticks as integer multiples of m x 10^k, each computed afresh: no sum of
    // steps drifts. The count is bounded by the pixels the range has.
    // A tick within a billionth of its own value past an end still counts:
    // the quotient of a decimal end by a decimal step is rarely exact.
    const double qlo = lo / s.value, qhi = hi / s.value;
    const double first = std::ceil(qlo - 1e-9 * std::max(1.0, std::abs(qlo)));
    const double last = std::floor(qhi + 1e-9 * std::max(1.0, std::abs(qhi)));
    const double most = pixels / std::max(minPixels, 1) + 2;
    if (!(last - first < most)) return ticks;
    const double unit = PowerOfTen(std::abs(s.exponent));
    for (double i = first; i <= last; ++i) {
        double v = s.exponent < 0 ? i * s.mantissa / unit : i * s.mantissa * unit;
        if (v == 0) v = 0;  // no "-0"
        ticks.values.push_back(v);
    }
    return ticks;
}

}  // namespace

double NiceTickStep(double pixelsPerUnit, int minPixels) {
    return NiceStep(pixelsPerUnit, minPixels).value;
}

PlotFrame PlotFrame::Of(int left, int top, int right, int bottom, double xMin, double xMax,
                        double yMin, double yMax) {
    PlotFrame f;
    f.left = std::min(left, right);
    f.right = std::max(left, right);
    f.top = std::min(top, bottom);
    f.bottom = std::max(top, bottom);
    f.xMin = xMin;
    f.xMax = xMax;
    f.yMin = yMin;
    f.yMax = yMax;
    return f;
}

double PlotFrame::XPixel(double x) const {
    if (std::isnan(x)) x = xMin;
    return Map(x, xMin, xMax, left, right);
}

double PlotFrame::YPixel(double y) const {
    if (std::isnan(y)) y = yMin;
    return Map(y, yMin, yMax, bottom, top);
}

int PlotFrame::XPixel(double x, PixelRounding rounding) const {
    return RoundPixel(XPixel(x), rounding);
}

int PlotFrame::YPixel(double y, PixelRounding rounding) const {
    return RoundPixel(YPixel(y), rounding);
}

double PlotFrame::XValue(double px) const {
    return Map(px, left, right, xMin, xMax);
}

double PlotFrame::YValue(double py) const {
    return Map(py, bottom, top, yMin, yMax);
}

int PlotFrame::ClampColumn(int px) const {
    return std::clamp(px, std::min(left, right), std::max(left, right));
}

int PlotFrame::ClampRow(int py) const {
    return std::clamp(py, std::min(top, bottom), std::max(top, bottom));
}

double PlotFrame::ClampX(double x) const {
    return ClampTo(x, xMin, xMax);
}

double PlotFrame::ClampY(double y) const {
    return ClampTo(y, yMin, yMax);
}

std::optional<std::size_t> PlotFrame::NearestPoint(int px, int py,
                                                   std::span<const DataPoint> points,
                                                   double radius) const {
    std::optional<std::size_t> best;
    if (!(radius >= 0)) return best;
    double bestSquare = radius * radius;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const DataPoint& p = points[i];
        if (std::isnan(p.x) || std::isnan(p.y)) continue;
        const double dx = XPixel(p.x) - px, dy = YPixel(p.y) - py;
        const double square = dx * dx + dy * dy;
        if (square < bestSquare || (!best && square == bestSquare)) {
            best = i;
            bestSquare = square;
        }
    }
    return best;
}

AxisTicks PlotFrame::XTicks(int minPixels) const {
    return TicksOf(xMin, xMax, right - left, minPixels);
}

AxisTicks PlotFrame::YTicks(int minPixels) const {
    return TicksOf(yMin, yMax, bottom - top, minPixels);
}

}  // namespace ks
