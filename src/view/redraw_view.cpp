/*
 * Paints a chromatogram from the work state onto a canvas in layers, later ones over earlier ones.
 * RedrawLayers clamps the magnification, takes one ViewGeometry from the state and hands it to the
 * axes, curve, marking and names in turn; the row where the curve ended goes on to the marking.
 * RedrawView adds the ruler last and returns the texts of its panel, while DrawCurveLayer runs the
 * curve part alone over an existing picture. The axis steps are worked out by functions that draw
 * nothing, so other code can use the same scale.
 */
#include "view/redraw_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/cp1251.h"
#include "core/numbers.h"

namespace ks {

namespace {

using namespace colors;

// Rounds a row and holds it to 16 bits, so a level far outside the plot still gives a usable
// coordinate: 40000 becomes 32767.
int Row(double y) {
    return static_cast<int>(std::clamp<long long>(Rnd(y), -32768, 32767));
}

// The signal value of point p, or 0 outside the stored points.
std::int16_t SignalAt(const WorkState& state, long long p) {
    if (p < 0 || p > kMaxPoints) return 0;
    return state.workSignal[Ix(p)];
}

void DrawSignalAxisAndFrame(WorkState& state, Canvas& canvas, const ViewGeometry& g) {
    const PixelArea& a = state.view.drawingArea;
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetPenWidth(1);
    canvas.SetPenColor(kWhite);
    canvas.SetBrushColor(kWhite);
    // White pen and brush over the whole drawing area wipe the previous picture, so this layer has
    // to come before the others.
    canvas.Rectangle(a.left, a.top, a.right, a.bottom);

    const int L = g.left, T = g.top, R = g.right, B = g.bottom;
    canvas.SetPenColor(kNavy);
    canvas.SetFontColor(kNavy);
    canvas.Rectangle(L, T, R, B);
    canvas.MoveTo(L, g.zeroLevelY);
    canvas.LineTo(R, g.zeroLevelY);
    canvas.TextOut(R - 2, B - 15, "мВ"_cp);

    const SignalAxisSteps s = SignalAxisStepsOf(g.magnification, g.Height(), B, g.zeroLevelY);
    if (s.tickPx <= 0) return;  // a plot too low for any tick
    // Millivolts per tick: k = 1 gives 100, k = 2 gives 10 and k = 3 gives 1.
    const double unit = std::pow(10.0, 3 - s.k);
    // Ticks are numbered from the zero line, negative below it. With 20 ticks in the plot and 2
    // below zero, i runs from -2 to 18.
    const int top = s.tickCount - s.ticksBelow;
    for (int i = -s.ticksBelow; i <= top; ++i) {
        const long long y = g.zeroLevelY - static_cast<long long>(i) * s.tickPx;
        if (y > B - 8 || y < T) continue;
        const int yi = static_cast<int>(y);
        canvas.MoveTo(R, yi);
        canvas.LineTo(R + 4, yi);
        canvas.MoveTo(L - 4, yi);
        canvas.LineTo(L, yi);
        // Labels on ticks closer than 12 pixels would run into each other, so then just zero and
        // the topmost tick are labelled.
        if (s.tickPx >= 12 || i == 0 || i == top)
            canvas.TextOut(R + 5, yi - 6, FixedText(i * unit, 5, 0));
    }
}

void DrawTimeAxis(WorkState& state, Canvas& canvas, const ViewGeometry& g) {
    const TimeAxisSteps t = TimeAxisStepsOf(g);
    const int daTop = state.view.drawingArea.top;
    canvas.SetPenColor(kNavy);
    canvas.SetPenWidth(1);
    canvas.SetFontColor(kNavy);
    // The step stays 0 when the plot has no usable width; the unit caption is then all that is
    // drawn.
    if (t.pxStep > 0) {
        for (int j = 0; j <= t.labelCount; ++j) {
            const int x = t.firstColumn + static_cast<int>(Rnd(t.pxStep * j));
            canvas.MoveTo(x, g.top);
            canvas.LineTo(x, g.top - 4);
            const long long minute = t.firstMinute + static_cast<long long>(j) * t.stepMinutes;
            // Minute 0 gets a tick but no number, as the caption stands at that edge.
            if (minute > 0)
                canvas.TextOut(x - 8, daTop, FixedText(static_cast<double>(minute), 4, 0));
        }
    }
    canvas.TextOut(g.left + 4, daTop, "мин"_cp);
}

// Returns the row where the curve ended (the zero line when nothing was drawn).
int DrawCurve(WorkState& state, Canvas& canvas, const ViewGeometry& g) {
    const Color color = CurveColor(state.view.overlayCount);
    canvas.SetPenColor(color);
    // Starting on the zero line makes the first LineTo, at the same column, a vertical stroke up
    // or down to the first value.
    canvas.MoveTo(g.left, g.zeroLevelY);
    int lastRow = g.zeroLevelY;
    for (int x = g.left; x < g.right; ++x) {
        const long long p = g.CurvePoint(x);
        // Stops at the first column past the recording. Going on would draw a false flat line,
        // because SignalAt gives 0 beyond the stored points.
        if (p > state.pointCount || p > kMaxPoints) break;
        // A value off the scale runs along the plot's edge instead of leaving the frame.
        const double y = std::clamp(g.RowOfValue(SignalAt(state, p)), static_cast<double>(g.top),
                                    static_cast<double>(g.bottom));
        lastRow = Row(y);
        canvas.LineTo(x, lastRow);
    }
    canvas.SetFontColor(color);
    // Labels of overlaid curves stand side by side, 60 pixels apart: overlay 0 starts 10 pixels
    // from the left edge, overlay 2 starts 130.
    canvas.TextOut(g.left + 10 + 60 * state.view.overlayCount, g.top + 2, CurveLabel(state));
    return lastRow;
}

// A programme node in canvas coordinates, held as double so that cutting a segment at the plot's
// edge divides without truncation.
struct TracePoint {
    double x, y;
};

void DrawTemperatureTrace(WorkState& state, Canvas& canvas, const ViewGeometry& g) {
    const TemperatureProgram& tp = state.temperature;
    // n is the index of the last node, not the number of nodes, so a segment needs n of at least 1
    // and the largest usable n is one below the array size.
    const int n = std::clamp(tp.n, 0, kMaxTemperatureNodes - 1);
    if (!state.view.temperatureShown || n < 1) return;
    // A programme that ends at its starting temperature gets no trace. The zero scale has to be
    // refused here because degPx divides by it.
    if (tp.temperature[Ix(n)] == tp.temperature[0] || tp.scaleMaximum == 0) return;
    if (g.windowEnd <= g.windowStart) return;
    canvas.SetPenColor(kRed);
    // Zero degrees lies on the zero line and scaleMaximum on the plot's top. With the top at 100,
    // the zero line at 400 and a maximum of 300, 150 degrees falls on row 250.
    const double height = g.zeroLevelY - g.top;
    const double degPx = height / tp.scaleMaximum;
    const double pxPerMinute = g.Width() / (g.windowEnd - g.windowStart) * 60.0;
    auto node = [&](int j) {
        return TracePoint{static_cast<double>(
                              Rnd(pxPerMinute * (tp.time[Ix(j)] - g.windowStart / 60.0)) + g.left),
                          static_cast<double>(Rnd(height - degPx * tp.temperature[Ix(j)]) + g.top)};
    };
    const double L = g.left, R = g.right;
    TracePoint a = node(0);
    for (int j = 1; j <= n; ++j) {
        const TracePoint b = node(j);
        if (a.x >= R) continue;  // nothing more can be inside; the left end stays
        if (b.x < L) {
            // Wholly left of the plot: cutting at L would extrapolate.
            a = b;
            continue;
        }
        // Ends in different columns here: a.x < R <= b.x or a.x < L <= b.x.
        auto at = [&](double x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
        TracePoint from = a, to = b;
        if (b.x >= R) to = TracePoint{R, at(R)};
        if (a.x < L) from = TracePoint{L, at(L)};
        canvas.MoveTo(static_cast<int>(from.x), Row(from.y));
        canvas.LineTo(static_cast<int>(to.x), Row(to.y));
        a = b;
    }
}

// Ticks the start and end of the marks and joins them with baselines. px, py hold the last
// baseline node. A 'B' mark sets it at its start and an 'E' mark draws from it to its own end, so
// 'B' followed by 'E' gives one lime line under both. An 'M' mark sets it at its start and draws
// to its own end. Grey lines bridge from the previous node to the next 'B' or 'M' start.
void DrawMarking(WorkState& state, Canvas& canvas, const ViewGeometry& g, int curveEndRow) {
    PeakTable& t = state.peaks;
    const int T = g.top, B = g.bottom, L = g.left, R = g.right;
    // A fiftieth of the plot height: in a plot of 500 pixels a short tick reaches 10 pixels either
    // way, a tall one 30.
    const int tick = (B - T) / 50;
    bool havePrev = false;
    int px = 0, py = 0;
    // Row that decides whether the mark's number is drawn. It begins as the curve's end and then
    // keeps the last start that fitted the plot.
    int r = curveEndRow;
    const int count = std::clamp(t.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= count; ++i) {
        const std::size_t k = Ix(i);
        // The levels are stored before the visibility test, so marks outside the window get fresh
        // values too.
        t[k].startLevel = SignalAt(state, t[k].start);
        t[k].endLevel = SignalAt(state, t[k].end);
        const long long xS = g.ColumnOfPoint(t[k].start);
        const long long xE = g.ColumnOfPoint(t[k].end);
        // A mark not wholly inside the window leaves px, py alone, so the next visible mark joins
        // to the last node drawn.
        if (xS < L || xE > R) continue;
        const char kind = t[k].kind;
        // Taken before the start below may replace py; the grey line needs the old node.
        const bool prevInside = havePrev && py > T && py < B;

        const int yS = Row(g.RowOfValue(t[k].startLevel));
        if (T <= yS - tick && yS + tick <= B) {
            if (kind == 'B' || kind == 'M') {
                if (prevInside) {
                    canvas.SetPenColor(kGray);
                    canvas.MoveTo(px, py);
                    canvas.LineTo(static_cast<int>(xS), yS);
                }
                havePrev = true;
                px = static_cast<int>(xS);
                py = yS;
            }
            const int half = kind == 'B' ? 3 * tick : tick;
            canvas.SetPenColor(kRed);
            canvas.MoveTo(static_cast<int>(xS), yS - half);
            canvas.LineTo(static_cast<int>(xS), yS + half);
            r = yS;
        }

        const int yE = Row(g.RowOfValue(t[k].endLevel));
        if (T <= yE - tick && yE + tick <= B) {
            const int half = kind == 'E' ? 3 * tick : tick;
            canvas.SetPenColor(kGreen);
            canvas.MoveTo(static_cast<int>(xE), yE - half);
            canvas.LineTo(static_cast<int>(xE), yE + half);
            // Tests py again instead of using prevInside, because an 'M' or 'B' start may just
            // have moved the node.
            if ((kind == 'E' || kind == 'M') && havePrev && py > T && py < B) {
                canvas.SetPenColor(kLime);
                canvas.MoveTo(px, py);
                canvas.LineTo(static_cast<int>(xE), yE);
                px = static_cast<int>(xE);
                py = yE;
            }
        }

        if (r + 16 <= B && r >= T) {
            const long long x = g.ColumnOfPoint(t[k].apex) - 4;
            if (x >= L && x <= R) {
                // A red number flags an apex earlier than that of the entry before. Marks count
                // from 1, so mark 1 is compared with entry 0.
                const bool outOfOrder = t[k].apex < t[k - 1].apex;
                canvas.SetFontColor(outOfOrder ? kRed : kTeal);
                canvas.SetFontRotation(90);
                canvas.TextOut(static_cast<int>(x), B - 26, IntText(i));
                canvas.SetFontRotation(0);
            }
        }
    }
    canvas.SetFontColor(kNavy);
}

void DrawSubstanceNames(WorkState& state, Canvas& canvas, const ViewGeometry& g) {
    const PeakTable& t = state.peaks;
    const ProcessingParameters& pp = state.params;
    canvas.SetFontRotation(90);
    const int count = std::clamp(t.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= count; ++i) {
        const std::size_t k = Ix(i);
        const std::string& name = t[k].substance;
        if (name.empty()) continue;
        const long long x = g.ColumnOfPoint(t[k].apex) - 6;
        if (x < g.left || x > g.right - 8) continue;
        // The turned text runs upward from its anchor, so a longer name is anchored lower, 6
        // pixels a character: 10 characters start 75 pixels below the plot's top.
        const long long y = g.top + 15 + 6 * static_cast<long long>(name.size());
        // Later tests win: red for a clipped peak hides blue for the standard, which hides maroon
        // for the reference. The last two count just under their own method or criterion.
        Color c = kTeal;
        if (pp.criterion == IdentCriterion::RelativeTime && i == pp.referencePeak) c = kMaroon;
        if (pp.quantMethod == QuantMethod::InternalStandard && i == pp.standardPeak) c = kBlue;
        if (t[k].clipped) c = kRed;
        canvas.SetFontColor(c);
        canvas.TextOut(static_cast<int>(x), static_cast<int>(std::min<long long>(y, 32767)), name);
    }
    canvas.SetFontRotation(0);
    canvas.SetFontColor(kNavy);
}

}  // namespace

Color CurveColor(int overlayCount) {
    static constexpr Color kTable[10] = {kBlue,    kGreen,  kRed,  kOlive,  kNavy,
                                         kFuchsia, kMaroon, kTeal, kPurple, kGray};
    // Adding 10 after the first remainder keeps a negative count inside the table: -1 gives 9, 12
    // gives 2.
    const int i = ((overlayCount % 10) + 10) % 10;
    return kTable[i];
}

// Picks a decimal tick unit so that 0.15625 V divided by the magnification fills three quarters of
// the plot. At magnification 1 the logarithm is about -0.806, so k is 2 and the step 15.625; a
// plot of 500 pixels gets ticks 24 pixels apart, 20 of them, 10 mV each.
SignalAxisSteps SignalAxisStepsOf(double magnification, int plotHeight, int bottom,
                                  int zeroLevelY) {
    SignalAxisSteps s;
    double step = 0.15625 / ClampMagnification(magnification);
    const double l10 = std::log10(step);
    if (l10 < -0.8) s.k = 2;
    if (l10 < -1.6) s.k = 3;
    step *= std::pow(10.0, s.k);
    s.tickPx = static_cast<int>(std::clamp<long long>(Rnd(0.75 * plotHeight / step), 0, 32767));
    // Has to return before the two divisions by tickPx below.
    if (s.tickPx <= 0) {
        s.tickPx = 0;
        return s;
    }
    s.tickCount = plotHeight / s.tickPx;
    s.ticksBelow = static_cast<int>(Rnd(static_cast<double>(bottom - zeroLevelY) / s.tickPx));
    return s;
}

// Places the first tick on a whole minute inside the window. A window from 90 to 690 seconds on
// 600 pixels has 60 pixels a minute, so minute 2 comes first, 30 pixels from the left edge.
TimeAxisSteps TimeAxisStepsOf(const ViewGeometry& g) {
    TimeAxisSteps t;
    double span = (g.windowEnd - g.windowStart) / 60.0;
    if (span == 0) span = 1;
    const int w = g.Width();
    t.pxPerMinute = w / span;
    t.firstMinute = g.windowStart == 0 ? 0 : static_cast<int>(Trunc(g.windowStart / 60.0)) + 1;
    t.firstColumn =
        g.left + static_cast<int>(Rnd(t.pxPerMinute * (t.firstMinute - g.windowStart / 60.0)));
    // A window that ends before it starts gives a negative scale and stops here too. Zero or less
    // would never reach 30 in the loop below, which would not end.
    if (!(t.pxPerMinute > 0)) return t;  // no plot width: no ticks
    t.pxStep = t.pxPerMinute;
    // At 2 pixels a minute the step grows to 10 and then 50 pixels, which is 25 minutes.
    while (t.pxStep < 30) {
        t.pxStep *= 5;
        t.stepMinutes *= 5;
    }
    t.labelCount = static_cast<int>(Trunc(w / t.pxStep));
    return t;
}

std::string CurveLabel(const WorkState& state) {
    const std::string& full = state.currentFileName;
    std::size_t from = std::string::npos;
    if (!state.seriesFolder.empty()) {
        for (char sep : {'\\', '/'}) {
            // The last occurrence counts. With series folder "run7", "data/run7/a/b.dat" gives
            // "a/b.dat"; without a match the label is the bare name "b.dat".
            const std::size_t at = full.rfind(state.seriesFolder + sep);
            if (at != std::string::npos) {
                from = at + state.seriesFolder.size() + 1;
                break;
            }
        }
    }
    if (from == std::string::npos) {
        const std::size_t sep = full.find_last_of("\\/");
        from = sep == std::string::npos ? 0 : sep + 1;
    }
    // from is at most the length of the name, so substr cannot throw; a name ending in a separator
    // gives an empty label.
    return full.substr(from, 32);
}

void DrawRuler(Canvas& canvas, const WorkState& state) {
    const PixelArea& f = state.view.plotFrame;
    // Colour and width are set at each call because just an identical stroke undoes the earlier
    // one.
    canvas.SetPenColor(kRed);
    canvas.SetPenWidth(1);
    canvas.SetPenMode(PenMode::Xor);
    canvas.MoveTo(state.view.rulerX, f.top + 2);
    canvas.LineTo(state.view.rulerX, f.bottom - 2);
    canvas.SetPenMode(PenMode::Copy);
}

// Interpolates between the two nodes around the minute: from 50 degrees at 0 to 150 at 10, minute
// 4 gives 90. A minute before node 0 is carried back along the first slope.
double ProgrammeTemperature(const TemperatureProgram& tp, double minutes) {
    const int n = std::clamp(tp.n, 0, kMaxTemperatureNodes - 1);
    for (int k = 1; k <= n; ++k) {
        const double tk = tp.time[Ix(k)], tk1 = tp.time[Ix(k - 1)];
        if (tk > minutes) {
            const double vk = tp.temperature[Ix(k)], vk1 = tp.temperature[Ix(k - 1)];
            // Possible just for the first pair, with the minute before node 0; for later pairs the
            // earlier node is already known to be no later than the minute. It avoids a division
            // by zero.
            if (tk == tk1) return vk;
            return (minutes - tk1) * (vk - vk1) / (tk - tk1) + vk1;
        }
    }
    // Past the last node the column stays at its final temperature.
    return tp.temperature[Ix(n)];
}

RulerReadout RulerReadoutOf(const WorkState& state) {
    const ViewGeometry g = ViewGeometry::Of(state);
    RulerReadout out;
    const double seconds = g.SecondsAtColumn(state.view.rulerX);
    const double minutes = seconds / 60.0;
    out.time = FixedText(minutes, 6, 2) + " м"_cp;

    // decimationWidth samples make one stored point: 60 seconds at 10 samples a second and width 2
    // is point 300.
    long long p = g.frequency > 0 ? Rnd(seconds * g.frequency / g.decimationWidth) : 0;
    // A ruler beyond the end reads the last point.
    p = std::clamp<long long>(p, 0, std::clamp(state.pointCount, 0, kMaxPoints));
    // Full scale is 0.15625 V times ten to the gain exponent, so 16384 at exponent 0 reads 78.1
    // mV.
    const double volts =
        SignalAt(state, p) / 32768.0 * 0.15625 * std::pow(10.0, state.header.gainExponent);
    if (std::fabs(volts) < 1)
        out.signal = FixedText(volts * 1000.0, 6, 1) + " мВ"_cp;
    else
        out.signal = FixedText(volts, 6, 3) + " В"_cp;

    if (state.temperature.n >= 1)
        out.temperature =
            FixedText(ProgrammeTemperature(state.temperature, minutes), 5, 1) + " гр"_cp;
    return out;
}

namespace {

ViewGeometry PrepareGeometry(WorkState& state) {
    // Stored before the geometry is taken, so that the drawing and later commands work from the
    // same clamped value.
    state.view.magnification = ClampMagnification(state.view.magnification);
    const ViewGeometry g = ViewGeometry::Of(state);
    return g;
}

int CurveLayer(WorkState& state, Canvas& canvas, const ViewGeometry& g) {
    const int curveEnd = DrawCurve(state, canvas, g);
    DrawTemperatureTrace(state, canvas, g);
    // DrawCurve leaves the font in the curve's colour.
    canvas.SetFontColor(kNavy);
    return curveEnd;
}

}  // namespace

void RedrawLayers(WorkState& state, Canvas& canvas) {
    const ViewGeometry g = PrepareGeometry(state);
    canvas.SetFontRotation(0);
    canvas.SetPenMode(PenMode::Copy);
    DrawSignalAxisAndFrame(state, canvas, g);
    DrawTimeAxis(state, canvas, g);
    const int curveEnd = CurveLayer(state, canvas, g);
    DrawMarking(state, canvas, g, curveEnd);
    DrawSubstanceNames(state, canvas, g);
}

// Clears nothing. Colour and label place come from overlayCount as it stands, so a caller must set
// it before the call to tell the new curve from the last.
void DrawCurveLayer(WorkState& state, Canvas& canvas) {
    const ViewGeometry g = PrepareGeometry(state);
    canvas.SetFontRotation(0);
    canvas.SetPenMode(PenMode::Copy);
    CurveLayer(state, canvas, g);
}

RulerReadout RedrawView(WorkState& state, Canvas& canvas) {
    RedrawLayers(state, canvas);
    // Comes after the layers: anything painted over the line would keep the second XOR stroke from
    // restoring the picture.
    DrawRuler(canvas, state);
    // The peak model window draws its curve over this picture while it is shown.
    return RulerReadoutOf(state);
}

void DrawBlankView(Canvas& canvas, int width, int height) {
    const int l = 8, t = 8, r = width - 8, b = height - 8;
    if (r <= l || b <= t) return;
    // Half the perimeter, and the number of the last stroke. One end of a stroke walks down the
    // left edge and along the bottom, the other along the top and down the right edge. With a
    // width of 100 and a height of 50, stroke 60 joins the bottom edge 10 pixels from the left to
    // the top edge at 60.
    const int g = (r - l) + (b - t);
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetPenWidth(1);
    auto level = [&](double freq, int i) {
        // The result stays between 0 and 126, so it fits a byte. The size test above keeps g from
        // being 0.
        return static_cast<std::uint8_t>(Rnd((std::cos(freq * i / g) + 1) * 63));
    };
    for (int i = 0; i <= g; ++i) {
        const int x1 = i < b - t ? l : l + i - (b - t);
        const int y1 = i < b - t ? t + i : b;
        const int x2 = i < r - l ? l + i : r;
        const int y2 = i < r - l ? t : t + i - (r - l);
        canvas.SetPenColor(Color{level(16, i), level(8, i), level(4, i)});
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    }
}

}  // namespace ks
