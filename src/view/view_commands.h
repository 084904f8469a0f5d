// The commands that steer the chromatogram view: the tool panel's speed
// buttons, the rectangles dragged over the plot and the double click. Each is
// an operation over the work state; the window only forwards the button, the
// press, move and release, and does what the returned outcome asks.
#pragma once

#include <span>
#include <string>

#include "core/prompts.h"
#include "core/work_state.h"
#include "view/canvas.h"

namespace ks {

enum class ViewCommand {
    Magnify,             // "Больше в 2 раза", Up arrow
    Reduce,              // "Меньше в 2 раза", Down arrow
    OriginalScale,       // M
    WindowLeft,          // Left arrow
    WindowRight,         // Right arrow
    HorizontalOverview,  // O
    Fragment,            // F: arms the fragment rectangle
    Tuning,              // W: arms the tuning rectangle
    Invert,              // -: the signal negated in memory only
    TemperatureToggle,   // U
};

// The tool button's hint (CP1251), exactly as the button shows it.
std::string ViewCommandHint(ViewCommand command);

// Every view command with its hint, in the tool panel's order.
struct ViewCommandEntry {
    ViewCommand command;
    const char* hint;  // UTF-8
};
std::span<const ViewCommandEntry> ViewCommandTable();

// What the window does after a command.
enum class ViewOutcome {
    None,          // nothing changed (no chromatogram, or no drag under way)
    Redrawn,       // the view state changed and the hooks were asked to redraw
    Armed,         // a rectangle command waits: presses now start a drag, not the ruler
    Dragging,      // the rubber band was drawn on the canvas; show it
    ReopenNeeded,  // the parameters changed: the chromatogram is to be opened again
    Reopened,      // the chromatogram was opened and processed again
};

// Runs a command. Nothing happens while no chromatogram is open. The key map
// decides in which modes a key may reach a command; the buttons call it
// directly.
ViewOutcome ViewCommandRun(WorkState& state, ViewCommand command);

// The double click: the signal under the ruler is put on the zero line.
ViewOutcome ZeroAtRuler(WorkState& state);

// True while a press on the view belongs to a rectangle command.
bool RectangleArmed(const WorkState& state);

// A rectangle in pixels with x0 <= x1 and y0 <= y1.
struct DragRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const DragRect&, const DragRect&) = default;
};

// The rectangle between the drag's origin and its current point, corners
// ordered.
DragRect DragRectangle(const WorkState& state);

// Draws the rubber band: the red outline of the rectangle, no fill. In
// NotXor mode drawing it twice restores the picture. The pen returns to copy.
void DrawRubberBand(Canvas& canvas, const DragRect& rect, PenMode mode);

// Press, move and release of the mouse on the view. The press begins a drag
// only while a rectangle is armed (Armed, otherwise None and the press is the
// ruler's). The move and the release keep the point not above the plot.
ViewOutcome DragPress(WorkState& state, int x, int y);
ViewOutcome DragMove(WorkState& state, Canvas& canvas, int x, int y);
// Ends the drag and carries out the armed command: the fragment (Redrawn)
// or the tuning, which sets Tf and asks for the chromatogram to be opened
// again (ReopenNeeded; ReleaseDrag of the road does that).
ViewOutcome DragRelease(WorkState& state, Canvas& canvas, int x, int y);

// The fragment's effect on the view, without drawing: the time window
// narrowed to the rectangle's width and, when the rectangle has height, the
// magnification raised so that its height fills the plot. True when the
// rectangle had height (the command is done then).
bool FragmentApply(WorkState& state, const DragRect& rect);

// The tuning's values from a rectangle around a peak: Tf from its width,
// Up min from its height (left alone for a gain exponent above 4). The
// method name becomes "?", as for any hand change of the parameters.
void TuningApply(WorkState& state, const DragRect& rect);

}  // namespace ks
