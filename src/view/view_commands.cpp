/*
 * Carries out view commands and mouse drags by changing the work state, then redraws through the
 * state's hooks. Most commands act at once, while Fragment and Tuning just arm a rectangle:
 * DragPress starts it, DragMove shows it and DragRelease applies it. Fragment narrows the time
 * window and raises the scale; Tuning turns the rectangle's size into processing parameters and
 * asks the caller to reopen instead of redrawing. New window bounds go through SetWindow, which
 * holds them to the 16-bit range.
 */
#include "view/view_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/cp1251.h"
#include "core/hooks.h"
#include "core/numbers.h"
#include "methods/methods.h"
#include "view/redraw_view.h"
#include "view/view_geometry.h"

namespace ks {
namespace {

// Window bounds are whole seconds of 16 bits.
constexpr long long kMaxSeconds = 65535;

// ViewCommandHint searches by command, so the order does not matter to it. ViewCommandTable hands
// the entries out in this order, with the hints not yet converted to CP1251.
constexpr ViewCommandEntry kCommands[] = {
    {ViewCommand::Magnify, "Больше в 2 раза"},
    {ViewCommand::Reduce, "Меньше в 2 раза"},
    {ViewCommand::OriginalScale, "Исходный масштаб (M)"},
    {ViewCommand::WindowLeft, "Окно влево"},
    {ViewCommand::WindowRight, "Окно вправо"},
    {ViewCommand::HorizontalOverview, "Обзор по горизонтали (O)"},
    {ViewCommand::Fragment, "Прямоугольный фрагмент (F)"},
    {ViewCommand::Tuning, "Настройка (W)"},
    {ViewCommand::Invert, "Инвертировать (-)"},
    {ViewCommand::TemperatureToggle, "Вкл/вык графика температуры (U)"},
};

bool Loaded(const WorkState& state) {
    return state.viewMode != ViewMode::NoChromatogram;
}

// The stored start is a double and may hold a fraction; the commands count in whole seconds.
long long WindowStart(const WorkState& state) {
    return std::clamp<long long>(Rnd(state.view.windowStart), 0, kMaxSeconds);
}

long long WindowEnd(const WorkState& state) {
    return std::clamp<long long>(state.view.windowEnd, 0, kMaxSeconds);
}

// Clamps each bound by itself and does not put them in order, so a caller must pass a start no
// later than the end.
void SetWindow(WorkState& state, long long start, long long end) {
    state.view.windowStart = static_cast<double>(std::clamp<long long>(start, 0, kMaxSeconds));
    state.view.windowEnd = static_cast<int>(std::clamp<long long>(end, 0, kMaxSeconds));
}

ViewOutcome Redraw(WorkState& state) {
    HooksOf(state).RedrawView(state);
    return ViewOutcome::Redrawn;
}

// Moves back by one window width and stops at 0 with the width kept: 100 to 400 becomes 0 to 300.
void WindowLeft(WorkState& state) {
    const long long s = WindowStart(state), width = std::max(0LL, WindowEnd(state) - s);
    const long long start = std::max(0LL, s - width);
    SetWindow(state, start, start + width);
}

void WindowRight(WorkState& state) {
    const long long s = WindowStart(state), width = std::max(0LL, WindowEnd(state) - s);
    // The window stops at the last second the 16-bit bounds can hold instead
    // of wrapping round to the start of the recording.
    const long long start = std::min(s + width, kMaxSeconds - width);
    SetWindow(state, start, start + width);
}

void HorizontalOverview(WorkState& state) {
    const double f = state.samplingFrequency;
    // Points times samples per point over the sampling rate: 6000 points of width 2 at 10 samples
    // a second last 1200 seconds. Without a rate the stored duration is used.
    const long long end =
        f > 0 ? Rnd(state.pointCount * static_cast<double>(std::max(1, state.decimationWidth)) / f)
              : state.durationSeconds;
    SetWindow(state, 0, end);
    state.view.fragmentShown = false;
}

// Changes the signal itself, not just its display, so a second run turns it back. Points count
// from 1, and point 0 is left alone.
void Invert(WorkState& state) {
    const int n = std::clamp(state.pointCount, 0, kMaxPoints);
    for (int p = 1; p <= n; ++p) {
        std::int16_t& v = state.workSignal[static_cast<std::size_t>(p)];
        // 32768 does not fit 16 bits, so the lowest value becomes 32767; inverted again it is
        // -32767.
        v = v == -32768 ? std::int16_t{32767} : static_cast<std::int16_t>(-v);
    }
}

void Arm(WorkState& state, bool fragment) {
    // The latest rectangle command is the one the next drag carries out.
    state.view.fragmentArmed = fragment;
    state.view.tuningArmed = !fragment;
    // Drops a drag in progress, so that its release cannot carry out the command armed just now.
    state.view.dragging = false;
}

int NotAbovePlot(const WorkState& state, int y) {
    return std::max(y, state.view.plotFrame.top);
}

}  // namespace

std::string ViewCommandHint(ViewCommand command) {
    for (const ViewCommandEntry& e : kCommands)
        if (e.command == command) return Cp1251(e.hint);
    return {};
}

std::span<const ViewCommandEntry> ViewCommandTable() {
    return kCommands;
}

ViewOutcome ViewCommandRun(WorkState& state, ViewCommand command) {
    if (!Loaded(state)) return ViewOutcome::None;
    ViewState& v = state.view;
    // These three commands return from here and so keep the overlay count; the others go on to the
    // second switch after it is reset.
    switch (command) {
        case ViewCommand::Fragment:
            Arm(state, true);
            return ViewOutcome::Armed;
        case ViewCommand::Tuning:
            Arm(state, false);
            return ViewOutcome::Armed;
        case ViewCommand::TemperatureToggle:
            v.temperatureShown = !v.temperatureShown;
            return Redraw(state);
        default:
            break;
    }
    // The remaining commands show the current chromatogram alone again.
    v.overlayCount = 0;
    state.secondFileLoaded = false;
    switch (command) {
        case ViewCommand::Magnify:
            // The inner clamp brings the stored value into range before it is scaled; the outer
            // one holds the result at the limit.
            v.magnification = ClampMagnification(ClampMagnification(v.magnification) * 2);
            break;
        case ViewCommand::Reduce:
            v.magnification = ClampMagnification(ClampMagnification(v.magnification) * 0.5);
            break;
        case ViewCommand::OriginalScale:
            v.magnification = 1.0;
            v.offset = 0;
            v.zeroLine = ZeroLevelFor(v.plotFrame);
            break;
        case ViewCommand::WindowLeft:
            WindowLeft(state);
            break;
        case ViewCommand::WindowRight:
            WindowRight(state);
            break;
        case ViewCommand::HorizontalOverview:
            HorizontalOverview(state);
            break;
        case ViewCommand::Invert:
            Invert(state);
            break;
        default:
            break;
    }
    return Redraw(state);
}

// Shifts the display so that the point under the ruler lies at zero: a value of 1200 gives the
// offset -1200. The value comes from the stored signal, which the offset does not change, so
// repeating the command at the same column gives the same offset. Outside the recorded points the
// value counts as 0, which clears the offset.
ViewOutcome ZeroAtRuler(WorkState& state) {
    if (!Loaded(state)) return ViewOutcome::None;
    // The point the ruler readout shows.
    const ViewGeometry g = ViewGeometry::Of(state);
    const double seconds = g.SecondsAtColumn(state.view.rulerX);
    const long long p = g.frequency > 0 ? Rnd(seconds * g.frequency / g.decimationWidth) : 0;
    const int value = p >= 1 && p <= std::clamp(state.pointCount, 0, kMaxPoints)
                          ? state.workSignal[static_cast<std::size_t>(p)]
                          : 0;
    // -(-32768) does not fit the 16-bit offset.
    state.view.offset = std::min(-value, 32767);
    return Redraw(state);
}

bool RectangleArmed(const WorkState& state) {
    return state.view.fragmentArmed || state.view.tuningArmed;
}

// Orders the corners, so a drag in any direction gives x0 <= x1 and y0 <= y1. FragmentApply and
// TuningApply rely on that.
DragRect DragRectangle(const WorkState& state) {
    const ViewState& v = state.view;
    return DragRect{
        std::min(v.dragOriginX, v.dragCurrentX), std::min(v.dragOriginY, v.dragCurrentY),
        std::max(v.dragOriginX, v.dragCurrentX), std::max(v.dragOriginY, v.dragCurrentY)};
}

void DrawRubberBand(Canvas& canvas, const DragRect& r, PenMode mode) {
    // A rectangle of one point was never drawn: nothing to draw or erase.
    if (r.x0 == r.x1 && r.y0 == r.y1) return;
    canvas.SetPenColor(colors::kRed);
    canvas.SetPenWidth(1);
    canvas.SetPenMode(mode);
    canvas.MoveTo(r.x0, r.y0);
    canvas.LineTo(r.x1, r.y0);
    canvas.LineTo(r.x1, r.y1);
    canvas.LineTo(r.x0, r.y1);
    canvas.LineTo(r.x0, r.y0);
    canvas.SetPenMode(PenMode::Copy);
}

ViewOutcome DragPress(WorkState& state, int x, int y) {
    if (!Loaded(state) || !RectangleArmed(state)) return ViewOutcome::None;
    ViewState& v = state.view;
    v.dragging = true;
    // Both corners start at the same point, so the first erase in DragMove meets a one-point
    // rectangle and draws nothing.
    v.dragOriginX = v.dragCurrentX = x;
    v.dragOriginY = v.dragCurrentY = y;
    return ViewOutcome::Armed;
}

ViewOutcome DragMove(WorkState& state, Canvas& canvas, int x, int y) {
    ViewState& v = state.view;
    if (!v.dragging) return ViewOutcome::None;
    // Drawing the old band a second time in this mode erases it. It has to happen before the
    // corner moves, because the rectangle is computed from the state.
    DrawRubberBand(canvas, DragRectangle(state), PenMode::NotXor);
    v.dragCurrentX = x;
    v.dragCurrentY = NotAbovePlot(state, y);
    DrawRubberBand(canvas, DragRectangle(state), PenMode::NotXor);
    return ViewOutcome::Dragging;
}

ViewOutcome DragRelease(WorkState& state, Canvas& canvas, int x, int y) {
    ViewState& v = state.view;
    if (!v.dragging) return ViewOutcome::None;
    // The band of the last move goes; the final rectangle stays in copy mode
    // until the command's redraw.
    DrawRubberBand(canvas, DragRectangle(state), PenMode::NotXor);
    v.dragCurrentX = x;
    v.dragCurrentY = NotAbovePlot(state, y);
    const DragRect rect = DragRectangle(state);
    DrawRubberBand(canvas, rect, PenMode::Copy);
    v.dragging = false;

    if (v.fragmentArmed) {
        if (FragmentApply(state, rect)) v.fragmentArmed = false;
        // A rectangle without height has already narrowed the window: show
        // it, and keep the command armed for a rectangle with height.
        return Redraw(state);
    }
    if (v.tuningArmed) {
        TuningApply(state, rect);
        v.tuningArmed = false;
        // Runs after TuningApply so that it sees the new parameters. No redraw follows here; the
        // result tells the caller that a reopen is needed.
        RefreshParameters(state);
        return ViewOutcome::ReopenNeeded;
    }
    return ViewOutcome::None;
}

// Maps the rectangle's columns onto the current window. With a frame from 100 to 600 showing 0 to
// 1000 seconds, columns 200 to 300 become 200 to 400 seconds. Returns false when the rectangle has
// no height; the window has changed by then, the magnification has not.
bool FragmentApply(WorkState& state, const DragRect& r) {
    ViewState& v = state.view;
    v.fragmentShown = true;
    const PixelArea& f = v.plotFrame;
    const double w = f.right - f.left;
    const long long s = WindowStart(state), e = WindowEnd(state);
    long long start = s, end = e;
    if (w > 0) {
        start = Rnd((r.x0 - f.left) / w * static_cast<double>(e - s) + static_cast<double>(s));
        end = Rnd((r.x1 - f.left) / w * static_cast<double>(e - s) + static_cast<double>(s));
    }
    // A press left of the frame reaches before the recording's start.
    start = std::clamp(start, 0LL, kMaxSeconds - 1);
    end = std::clamp(end, 0LL, kMaxSeconds);
    if (end <= start) end = start + 1;
    SetWindow(state, start, end);
    if (r.y1 <= r.y0) return false;
    const int h = f.bottom - f.top;
    // Scales so that the rectangle's height would fill the plot: 100 pixels in a plot of 401
    // multiply the magnification by 4. The rectangle's row is not used; offset and zero line stay.
    v.magnification = ClampMagnification(ClampMagnification(v.magnification) * (h - 1) /
                                         static_cast<double>(r.y1 - r.y0));
    return true;
}

void TuningApply(WorkState& state, const DragRect& r) {
    const ViewState& v = state.view;
    // A hand change of the parameters: they no longer are the named method.
    state.params.methodName = "?";
    const PixelArea& f = v.plotFrame;
    const double w = f.right - f.left;
    const double seconds =
        w > 0 ? std::fabs((r.x1 - r.x0) / w *
                          static_cast<double>(WindowEnd(state) - WindowStart(state)))
              : 0.0;
    // 25 ms of filter time constant per second of rectangle width.
    state.params.filterTimeConstant =
        static_cast<std::int16_t>(std::clamp<long long>(Rnd(seconds * 0.025 * 1000), 0, 32767));

    const int gain = state.header.gainExponent;
    // Returning here, or below for want of ticks, keeps the old upMin; the filter time and the
    // method name have changed already.
    if (gain > 4) return;
    // The axis steps of the last redraw: tickPx pixels are 10^(3 - k) mV.
    const SignalAxisSteps steps = SignalAxisStepsOf(ClampMagnification(v.magnification),
                                                    f.bottom - f.top, f.bottom, v.zeroLine);
    if (steps.tickPx <= 0) return;
    // Height in ticks, times volts per tick, times 1000 and the gain factor. With k = 2, ticks of
    // 24 pixels and gain exponent 0, a height of 48 pixels gives 2 * 0.01 * 1000 = 20; gain
    // exponent 1 makes it 200.
    state.params.upMin = static_cast<double>(r.y1 - r.y0) / steps.tickPx *
                         std::pow(10.0, -steps.k) * std::pow(10.0, 3 + gain);
}

}  // namespace ks
