/*
 * Works out the numbers behind a calibration graph. GraphPoints gives sorted points, from which
 * FullRange takes a view, FitCalibrationLine a line and ConcentrationAt a reading. ScaleGraphAxes
 * turns a view into steps and pixel factors, and the conversions between pixels and values depend
 * on its result. FragmentRange uses them to make a smaller view, which can be scaled in turn.
 */
#include "calib/calibration_graph.h"

#include <algorithm>
#include <cmath>

#include "core/fields.h"
#include "core/numbers.h"

namespace ks {

std::vector<std::string> GraphSubstances(const ResponseTable& table) {
    std::vector<std::string> names;
    for (const ResponseEntry& e : table.entries) {
        if (!e.line.empty() && e.line.back() == '-') continue;
        if (std::find(names.begin(), names.end(), e.substance) == names.end())
            names.push_back(e.substance);
    }
    return names;
}

std::vector<GraphPoint> GraphPoints(const ResponseTable& table, const std::string& substance) {
    std::vector<GraphPoint> points;
    for (const ResponseEntry& e : table.entries) {
        // The limit counts accepted points and applies before the sort, so what is dropped are
        // late entries of the file, not the largest areas.
        if (static_cast<int>(points.size()) >= kGraphPointLimit) break;
        if (!e.line.empty() && e.line.back() == '-') continue;
        if (e.substance == substance) points.push_back({e.response, e.concentration});
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        std::size_t least = i;
        for (std::size_t j = i + 1; j < points.size(); ++j)
            if (points[j].x < points[least].x) least = j;
        std::swap(points[i], points[least]);
    }
    return points;
}

GraphRange FullRange(const std::vector<GraphPoint>& points) {
    GraphRange r;
    // Without points the maxima stay below the minima of 0, and ScaleGraphAxes takes the negative
    // extent as nothing to scale.
    r.xMax = r.yMax = -1e9;
    for (const GraphPoint& p : points) {
        r.xMax = std::max(r.xMax, p.x);
        r.yMax = std::max(r.yMax, p.y);
    }
    return r;
}

int StepDecimals(double step) {
    if (step < 0.1) return 3;
    int d = 0;
    // 0.25 goes to 2.5 and then 25, so it needs 2 decimals. The cap of 3 ends the loop for steps
    // that do not become whole.
    for (double v = step; d < 3 && v != std::floor(v); v *= 10) ++d;
    return d;
}

int GraphAxes::XPixel(double x) const {
    // Clamped before narrowing to int: a point far outside the view stays within 2^29, which
    // leaves room to add the edge without overflow.
    return left + static_cast<int>(std::clamp<long long>(Rnd(kx * (x - x0)), -(1 << 29), 1 << 29));
}
int GraphAxes::YPixel(double y) const {
    return bottom -
           static_cast<int>(std::clamp<long long>(Rnd(ky * (y - y0)), -(1 << 29), 1 << 29));
}
double GraphAxes::XValue(int column) const {
    return x0 + (column - left) / kx;
}
double GraphAxes::YValue(int row) const {
    return y0 + (bottom - row) / ky;
}

GraphAxes ScaleGraphAxes(const GraphRange& range, int left, int top, int right, int bottom) {
    GraphAxes a;
    a.left = left;
    a.top = top;
    a.right = right;
    a.bottom = bottom;
    a.range = range;
    GraphRange& v = a.range;
    const double rx = v.xMax - v.xMin;
    double ry = v.yMax - v.yMin;
    if (ry < 0.1) {
        ry += 0.1;
        v.yMax += 0.05;
        v.yMin -= 0.05;
    }
    // A range of no extent has no logarithm: the frame stays empty.
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return a;
    a.sx = std::pow(10.0, static_cast<double>(Trunc(std::log10(rx))));
    if (a.sx == 0) a.sx += 1;
    a.sy = std::pow(10.0, static_cast<double>(Trunc(std::log10(ry))));
    if (a.sy == 0) a.sy += 1;
    // Each round widens the view to whole steps, ending one step past the last step reached by the
    // maximum. An extent of 0..250 starts with step 100 and gives 0..300, only 3 divisions, so the
    // step halves to 50 and 6 divisions result. Either halving starts the round again, and giving
    // up after 200 rounds leaves valid false.
    for (int round = 0;; ++round) {
        if (round > 200) return a;
        a.x0 = static_cast<double>(Trunc(v.xMin / a.sx)) * a.sx;
        a.x1 = static_cast<double>(Trunc(v.xMax / a.sx) + 1) * a.sx;
        a.y0 = static_cast<double>(Trunc(v.yMin / a.sy)) * a.sy;
        a.y1 = static_cast<double>(Trunc(v.yMax / a.sy) + 1) * a.sy;
        a.nx = static_cast<int>(Rnd((a.x1 - a.x0) / a.sx));
        if (a.nx <= 3) {
            a.sx /= 2;
            continue;
        }
        a.ny = static_cast<int>(Rnd((a.y1 - a.y0) / a.sy));
        if (a.ny <= 3) {
            a.sy /= 2;
            continue;
        }
        break;
    }
    // Whole pixels per division keep the ticks even: 500 pixels over 6 divisions give 83 each, so
    // the grid covers 498. kx and ky come from that covered length, or values would drift off the
    // ticks.
    a.px = (right - left) / a.nx;
    a.py = (bottom - top) / a.ny;
    a.xDecimals = StepDecimals(a.sx);
    a.yDecimals = StepDecimals(a.sy);
    a.kx = a.nx * a.px / (a.x1 - a.x0);
    a.ky = a.ny * a.py / (a.y1 - a.y0);
    a.valid = a.px > 0 && a.py > 0 && std::isfinite(a.kx) && std::isfinite(a.ky);
    return a;
}

GraphRect ScreenGraphRect(int width, int height) {
    return {30, 4, width - 4, height - 20};
}

GraphFit FitCalibrationLine(const std::vector<GraphPoint>& points) {
    // The origin adds 1 to n and nothing to the sums. Points (1, 2) and (2, 4) give cxy = 3 * 10 -
    // 3 * 6 = 12 and cxx = 3 * 5 - 3 * 3 = 6, so a = 2 and b = 0.
    const double n = static_cast<double>(points.size()) + 1;
    double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (const GraphPoint& p : points) {
        sx += p.x;
        sy += p.y;
        sxy += p.x * p.y;
        sxx += p.x * p.x;
        syy += p.y * p.y;
    }
    const double cxy = n * sxy - sx * sy;
    const double cxx = n * sxx - sx * sx;
    const double cyy = n * syy - sy * sy;
    GraphFit f;
    f.a = (cxy == 0 && cxx == 0) ? 100000.0 : cxy / cxx;
    const double d = std::sqrt(std::fabs(cxx)) * std::sqrt(std::fabs(cyy));
    f.r = d == 0 ? 1.0 : cxy / d;
    f.b = (sy - f.a * sx) / n;
    // Without a spread of x there is no line to show.
    f.valid = cxx != 0 && std::isfinite(f.a) && std::isfinite(f.b) && std::isfinite(f.r);
    return f;
}

std::string FitValueText(const GraphFit& fit, double value) {
    return fit.valid ? FixedText(value, 12, 5) : std::string("-");
}

std::optional<double> ConcentrationAt(const std::vector<GraphPoint>& points, double sp) {
    if (points.empty() || !std::isfinite(sp)) return std::nullopt;
    const GraphPoint& last = points.back();
    if (sp > last.x) return std::nullopt;
    if (points.size() == 1) {
        if (last.x == 0) return std::nullopt;
        return last.y * sp / last.x;
    }
    // Needs the ascending x that GraphPoints leaves. Between (2, 10) and (4, 30), sp = 3 reads 10
    // + 20 * 1 / 2 = 20.
    GraphPoint before{0, 0};
    for (const GraphPoint& p : points) {
        if (p.x > sp) return before.y + (p.y - before.y) * (sp - before.x) / (p.x - before.x);
        before = p;
    }
    return last.y;  // sp at the largest x
}

CursorReadings ReadingsAt(const GraphAxes& axes, const std::vector<GraphPoint>& points,
                          int column) {
    const std::string none = "  *";
    // The validity test comes first because XValue divides by kx, which can be 0 on invalid axes.
    if (!axes.valid || column < axes.left) return {none, none};
    const double sp = axes.XValue(column);
    const auto c = ConcentrationAt(points, sp);
    return {FixedText(sp, 8, 2), c ? FixedText(*c, 8, 2) : none};
}

GraphRange FragmentRange(const GraphAxes& axes, int x1, int y1, int x2, int y2) {
    GraphRange r;
    r.xMin = axes.XValue(std::min(x1, x2));
    r.xMax = axes.XValue(std::max(x1, x2));
    // Pixel rows grow downwards, so the larger row gives the smaller y.
    r.yMin = axes.YValue(std::max(y1, y2));
    r.yMax = axes.YValue(std::min(y1, y2));
    return r;
}

}  // namespace ks
