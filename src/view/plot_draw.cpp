/*
 * Draws a graph onto a Canvas in two passes that share only the PlotFrame: first the outline with
 * ticks and labels, then a call for each curve. Both passes round data to pixels half to even, so
 * a curve point at a tick's value lands on the tick's column or row. DrawPlotFrame sets pen and
 * font and leaves them set, while DrawPlotCurve sets neither, so a curve's pen has to be chosen
 * after the frame is drawn.
 */
#include "view/plot_draw.h"

#include <cmath>

#include "core/numbers.h"

namespace ks {

std::string TickLabel(double value, int decimals) {
    std::string text = FixedText(value, 0, decimals);
    // A value that rounds to zero at these decimals reads as zero.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

void DrawPlotFrame(Canvas& canvas, const PlotFrame& frame, const PlotStyle& style) {
    const int l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
    canvas.SetPenColor(style.frame);
    canvas.SetPenWidth(1);
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetFontColor(style.frame);
    canvas.SetFontSize(style.fontSize);
    canvas.SetFontRotation(0);
    // LineTo leaves out the end pixel; the closed path covers every corner.
    canvas.MoveTo(l, t);
    canvas.LineTo(r, t);
    canvas.LineTo(r, b);
    canvas.LineTo(l, b);
    canvas.LineTo(l, t);

    const AxisTicks xs = frame.XTicks(style.minTickSpacingX);
    for (double v : xs.values) {
        const int x = frame.XPixel(v, PixelRounding::HalfEven);
        canvas.MoveTo(x, b + 1);
        // With a tickLength of 4 the tick covers rows b + 1 to b + 4 and the label is placed at b
        // + 6, which keeps row b + 5 clear.
        canvas.LineTo(x, b + 1 + style.tickLength);
        const std::string label = TickLabel(v, xs.decimals);
        canvas.TextOut(x - canvas.TextWidth(label) / 2, b + 2 + style.tickLength, label);
    }
    const AxisTicks ys = frame.YTicks(style.minTickSpacingY);
    for (double v : ys.values) {
        const int y = frame.YPixel(v, PixelRounding::HalfEven);
        canvas.MoveTo(l - 1, y);
        canvas.LineTo(l - 1 - style.tickLength, y);
        const std::string label = TickLabel(v, ys.decimals);
        canvas.TextOut(l - 2 - style.tickLength - canvas.TextWidth(label), y - style.fontSize / 2,
                       label);
    }
}

void DrawPlotCurve(Canvas& canvas, const PlotFrame& frame, std::span<const DataPoint> points) {
    bool drawing = false;
    for (const DataPoint& p : points) {
        // XPixel would put a NaN at the minimum of the range, so it has to be caught here. The
        // next valid point then only moves the pen, and a lone point between two NaNs draws
        // nothing.
        if (std::isnan(p.x) || std::isnan(p.y)) {
            drawing = false;
            continue;
        }
        const int x = frame.XPixel(p.x, PixelRounding::HalfEven);
        const int y = frame.YPixel(p.y, PixelRounding::HalfEven);
        if (drawing)
            canvas.LineTo(x, y);
        else
            canvas.MoveTo(x, y);
        drawing = true;
    }
}

}  // namespace ks
