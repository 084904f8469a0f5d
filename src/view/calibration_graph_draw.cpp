#include "view/calibration_graph_draw.h"

#include <algorithm>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/numbers.h"
#include "view/print_layout.h"

namespace ks {

void DrawCalibrationGraph(Canvas& canvas, const GraphAxes& axes,
                          const std::vector<GraphPoint>& points, const GraphFit& fit,
                          const GraphDrawStyle& style) {
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetPenWidth(1);
    canvas.SetFontSize(style.fontSize);
    canvas.SetFontRotation(0);
    canvas.SetFontColor(colors::kBlack);
    canvas.SetPenColor(colors::kGray);
    if (!axes.valid) {
        canvas.MoveTo(axes.left, axes.top);
        canvas.LineTo(axes.right, axes.top);
        canvas.LineTo(axes.right, axes.bottom);
        canvas.LineTo(axes.left, axes.bottom);
        canvas.LineTo(axes.left, axes.top);
        return;
    }
    const int gap = std::max(2, style.textHeight / 4);
    for (int i = 0; i <= axes.nx; ++i) {
        const double x = axes.x0 + i * axes.sx;
        const int px = axes.XPixel(x);
        canvas.MoveTo(px, axes.top);
        canvas.LineTo(px, axes.bottom);
        // The label of width 6, centred on its digits.
        const std::string label =
            i == axes.nx ? std::string("Sp") : Trim(FixedText(x, 6, axes.xDecimals));
        canvas.TextOut(px - canvas.TextWidth(label) / 2, axes.bottom + gap, label);
    }
    for (int j = 0; j <= axes.ny; ++j) {
        const double y = axes.y0 + j * axes.sy;
        const int py = axes.YPixel(y);
        canvas.MoveTo(axes.left, py);
        canvas.LineTo(axes.right, py);
        if (y != 0 && j != axes.ny) {
            const std::string label = FixedText(y, 5, axes.yDecimals);
            canvas.TextOut(axes.left - canvas.TextWidth(label) - gap, py - style.textHeight / 2,
                           label);
        }
    }
    canvas.TextOut(axes.left - canvas.TextWidth("C") - gap, axes.top, "C");

    // The points joined from the origin.
    canvas.SetPenColor(style.pointColor);
    canvas.SetBrushColor(style.pointColor);
    canvas.MoveTo(axes.XPixel(0), axes.YPixel(0));
    for (const GraphPoint& p : points) {
        const int x = axes.XPixel(p.x), y = axes.YPixel(p.y);
        canvas.LineTo(x, y);
        canvas.Rectangle(x - style.square, y - style.square, x + style.square + 1,
                         y + style.square + 1);
        canvas.MoveTo(x, y);
    }
    canvas.SetBrushColor(colors::kWhite);

    if (fit.valid && !points.empty()) {
        const double xEnd = points.back().x;
        canvas.SetPenColor(colors::kNavy);
        canvas.MoveTo(axes.XPixel(0), axes.YPixel(fit.b));
        canvas.LineTo(axes.XPixel(xEnd), axes.YPixel(fit.a * xEnd + fit.b));
    }
}

void DrawGraphCursor(Canvas& canvas, const GraphAxes& axes, int column) {
    canvas.SetPenColor(colors::kRed);
    canvas.SetPenWidth(1);
    canvas.SetPenMode(PenMode::Xor);
    canvas.MoveTo(column, axes.top + 2);
    canvas.LineTo(column, axes.bottom - 2);
    canvas.SetPenMode(PenMode::Copy);
}

void DrawGraphRubber(Canvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.SetPenColor(colors::kRed);
    canvas.SetPenWidth(1);
    canvas.SetPenMode(PenMode::Xor);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y1);
    canvas.LineTo(x2, y2);
    canvas.LineTo(x1, y2);
    canvas.LineTo(x1, y1);
    canvas.SetPenMode(PenMode::Copy);
}

void DrawCalibrationGraphPage(Canvas& page, int dpiX, int dpiY, const GraphRange& range,
                              const std::vector<GraphPoint>& points, const GraphFit& fit,
                              const std::string& substance) {
    const int left = PrinterPixels(dpiX, 30);
    const int right = left + PrinterPixels(dpiX, 170);
    const int top = 50;
    const int bottom = top + PrinterPixels(dpiY, 170);
    const GraphAxes axes = ScaleGraphAxes(range, left, top, right, bottom);
    GraphDrawStyle style;
    style.square = 10;
    style.pointColor = colors::kRed;
    style.fontSize = 8;                // points on a printer's canvas
    style.textHeight = 8 * dpiY / 72;  // those points in printer pixels
    DrawCalibrationGraph(page, axes, points, fit, style);

    page.SetFontColor(colors::kBlack);
    page.SetFontSize(8);
    const int line = style.textHeight * 3 / 2;
    int y = bottom + 2 * line;
    page.TextOut(left, y, "a=" + FitValueText(fit, fit.a));
    page.TextOut(left + PrinterPixels(dpiX, 50), y, "b=" + FitValueText(fit, fit.b));
    page.TextOut(left + PrinterPixels(dpiX, 100), y, "r=" + FitValueText(fit, fit.r));
    y += 2 * line;
    page.TextOut(left, y, "Вещество: "_cp + substance + ". Градуровочный график."_cp);
}

}  // namespace ks
