// A framed x/y graph on any canvas: the frame, ticks on the bottom and left
// edges with their labels, and curves through data points, all placed by a
// PlotFrame. The graph windows, their printed pages and their picture files
// draw through these.
#pragma once

#include <span>
#include <string>

#include "view/canvas.h"
#include "view/plot_frame.h"

namespace ks {

struct PlotStyle {
    Color frame = colors::kNavy;  // outline, ticks and labels
    int fontSize = 11;
    int tickLength = 4;  // pixels outside the frame
    int minTickSpacingX = 50;
    int minTickSpacingY = 30;
};

// A tick value with the decimals of its axis; no "-0".
std::string TickLabel(double value, int decimals);

// The outline on the frame's edge pixels, ticks below the bottom and left of
// the left edge, the x labels centred under their ticks and the y labels
// right-aligned beside theirs. The inside is left as it is.
void DrawPlotFrame(Canvas& canvas, const PlotFrame& frame, const PlotStyle& style = {});

// A polyline through the points in the canvas's pen; a point with a NaN
// breaks the line.
void DrawPlotCurve(Canvas& canvas, const PlotFrame& frame, std::span<const DataPoint> points);

}  // namespace ks
