// Drawing the chromatogram view from the work state: axes and frame, the
// curve with its label and the temperature trace, the marking, substance
// names and the ruler. Nothing drawn is kept; every redraw starts afresh.
#pragma once

#include <string>

#include "core/work_state.h"
#include "view/canvas.h"
#include "view/view_geometry.h"

namespace ks {

// The three captions of the panel "Измерено линейкой" (CP1251).
struct RulerReadout {
    std::string time;         // "  1.25 м"
    std::string signal;       // " 500.0 мВ" or " 1.500 В"
    std::string temperature;  // "150.0 гр"; empty without a programme
};

// Draws the whole view in order and stores the per-redraw values
// (magnification clamp, startLevel and endLevel of every peak) in the state;
// the scale of the drawing is ViewGeometry::Of(state). Returns the readout
// for the ruler panel.
RulerReadout RedrawView(WorkState& state, Canvas& canvas);

// Layers 1 to 5 of the redraw: frame and signal axis, time axis, the curve
// with its label and temperature trace, the marking, the substance names (no
// ruler). The subtraction draws these.
void RedrawLayers(WorkState& state, Canvas& canvas);

// Only the curve layer (curve, label, temperature trace) over what is drawn:
// the overlay adds its curve so.
void DrawCurveLayer(WorkState& state, Canvas& canvas);

// The signal pen and label colour of overlay index overlayCount mod 10.
Color CurveColor(int overlayCount);

// Label steps of the signal axis for a plot of height H.
struct SignalAxisSteps {
    int k = 1;       // one label unit is 10^(3 - k) mV
    int tickPx = 0;  // pixels between ticks; 0 draws no ticks
    int tickCount = 0;
    int ticksBelow = 0;  // ticks between the zero line and the bottom
};
SignalAxisSteps SignalAxisStepsOf(double magnification, int plotHeight, int bottom, int zeroLevelY);

// Steps of the time axis: 1, 5, 25 ... minutes, at least 30 pixels apart.
struct TimeAxisSteps {
    double pxPerMinute = 0;
    double pxStep = 0;
    int stepMinutes = 1;
    int labelCount = 0;
    int firstMinute = 0;
    int firstColumn = 0;
};
TimeAxisSteps TimeAxisStepsOf(const ViewGeometry& g);

// The curve's label: the current file's name after its series folder, at
// most 32 characters.
std::string CurveLabel(const WorkState& state);

// The ruler line in XOR mode; drawing it twice at the same column restores
// the picture. The pen returns to copy mode.
void DrawRuler(Canvas& canvas, const WorkState& state);

RulerReadout RulerReadoutOf(const WorkState& state);

// Column temperature set by the programme at the given minute.
double ProgrammeTemperature(const TemperatureProgram& program, double minutes);

// The decorative fan shown before the first chromatogram is opened, inset 8
// pixels into a paint area of the given size.
void DrawBlankView(Canvas& canvas, int width, int height);

}  // namespace ks
