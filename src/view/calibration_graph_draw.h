// The calibration graph on any canvas: the grid with its labels, the points
// joined from the origin, the fitted line, the XOR cursor and rubber band,
// and the printed page. Geometry comes from calib/calibration_graph.
#pragma once

#include <string>
#include <vector>

#include "calib/calibration_graph.h"
#include "view/canvas.h"

namespace ks {

struct GraphDrawStyle {
    int square = 2;  // half side of a point's square
    Color pointColor = colors::kMaroon;
    int fontSize = 11;    // the canvas's own unit
    int textHeight = 11;  // pixels a line of text takes
};

// Grid, labels, points and line in the plot rectangle of `axes`; an invalid
// scale draws the empty frame alone. The inside is not cleared.
void DrawCalibrationGraph(Canvas& canvas, const GraphAxes& axes,
                          const std::vector<GraphPoint>& points, const GraphFit& fit,
                          const GraphDrawStyle& style = {});

// The cursor: a red exclusive-or line at the column from top + 2 to
// bottom - 2; drawn twice it is gone.
void DrawGraphCursor(Canvas& canvas, const GraphAxes& axes, int column);
// The rubber rectangle of "Выделение фрагмента", exclusive-or as well.
void DrawGraphRubber(Canvas& canvas, int x1, int y1, int x2, int y2);

// The printed graph: the plot 30 mm from the left, 170 mm wide, its top at
// 50 printer pixels, 170 mm high; font size 8; red squares of 10 pixels to
// each side; "a=", "b=", "r=" with their values and the title below.
void DrawCalibrationGraphPage(Canvas& page, int dpiX, int dpiY, const GraphRange& range,
                              const std::vector<GraphPoint>& points, const GraphFit& fit,
                              const std::string& substance);

}  // namespace ks
