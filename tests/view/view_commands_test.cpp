/*
 * Runs each view command and mouse gesture on a WorkState prepared in memory and checks what it
 * leaves in the view, which outcome it returns and how often it asks for a redraw. Viewed builds
 * that state with round numbers, so the expected values can be worked out by hand. The rectangle
 * commands go through a fixed order: the command arms, a press starts the drag, moves draw the
 * rubber band, and the release applies the rectangle. The closing fixture takes the same path on a
 * chromatogram opened from a scratch program folder, where the release also processes the data
 * again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/hooks.h"
#include "road/opening.h"
#include "road/settings.h"
#include "view/pixel_canvas.h"
#include "view/recording_canvas.h"
#include "view/view_commands.h"
#include "view/view_geometry.h"
#include "support/words.h"
#include "support/program_folder.h"

namespace ks {
namespace {

// Only these two calls are counted. The state keeps a plain pointer to this object, so a test
// declares its hooks before the state and the hooks are destroyed last.
struct CountingHooks : Hooks {
    int redraws = 0, parameters = 0;
    void RedrawView(WorkState&) override { ++redraws; }
    void ParametersRefreshed(WorkState&) override { ++parameters; }
};

// Plot frame L=100..R=700 (W 600), T=16..B=16+plotHeight; f = 10 Hz, w = 2,
// so 5 points a second; 3000 points, a recording of 600 s, all of it shown.
std::unique_ptr<WorkState> Viewed(CountingHooks& hooks, int plotHeight = 600) {
    auto s = std::make_unique<WorkState>();
    // The frame lies 9 pixels inside the area on the left, 16 at the top, 32 on the right and 1 at
    // the bottom: 91 + 9 = 100, 732 - 32 = 700, and the last + 1 makes the bottom exactly 16 +
    // plotHeight.
    ViewLayout(*s, PixelArea{91, 0, 732, 16 + plotHeight + 1});
    s->samplingFrequency = 10;
    s->decimationWidth = 2;
    s->pointCount = 3000;
    // Has to agree with the three values above: 3000 points x 2 / 10 Hz = 600 s. With 600 pixels
    // across, one pixel is one second, which the column numbers in the tests rely on.
    s->durationSeconds = 600;
    s->view.windowStart = 0;
    s->view.windowEnd = 600;
    s->viewMode = ViewMode::Viewing;
    s->chromatogramLoaded = true;
    s->hooks = &hooks;
    return s;
}

// Magnify doubles and Reduce halves, then the result is held within 0.5 to 1024: 700 x 2 = 1400
// gives 1024, and 0.7 / 2 = 0.35 gives 0.5. A command given at its limit changes no scale but
// still redraws.
TEST(ViewCommands, MagnificationStaysWithinItsLimits) {
    struct Case {
        ViewCommand command;
        double before, after;
    } cases[] = {
        {ViewCommand::Magnify, 1, 2},       {ViewCommand::Magnify, 512, 1024},
        {ViewCommand::Magnify, 1024, 1024}, {ViewCommand::Magnify, 700, 1024},
        {ViewCommand::Reduce, 2, 1},        {ViewCommand::Reduce, 0.5, 0.5},
        {ViewCommand::Reduce, 0.7, 0.5},
    };
    for (const auto& c : cases) {
        CountingHooks hooks;
        auto s = Viewed(hooks);
        s->view.magnification = c.before;
        // Set to values other than the expected ones, so that the checks below see the command
        // clear them.
        s->view.overlayCount = 3;
        s->secondFileLoaded = true;
        EXPECT_EQ(ViewCommandRun(*s, c.command), ViewOutcome::Redrawn);
        EXPECT_DOUBLE_EQ(s->view.magnification, c.after) << c.before;
        EXPECT_EQ(hooks.redraws, 1);
        // Zooming shows the current chromatogram alone again.
        EXPECT_EQ(s->view.overlayCount, 0);
        EXPECT_FALSE(s->secondFileLoaded);
    }
}

// The step is end - start, and the width survives both limits. From 100..400 a step left would
// give -200..100, so the window stops at 0..300; from 65000 a step right would end at 65600, so
// the end stops at 65535 and the start at 65535 - 300 = 65235.
TEST(ViewCommands, WindowMovesByItsOwnWidth) {
    struct Case {
        ViewCommand command;
        int start, end, newStart, newEnd;
    } cases[] = {
        {ViewCommand::WindowLeft, 100, 400, 0, 300},  // not before 0
        {ViewCommand::WindowLeft, 600, 900, 300, 600},
        {ViewCommand::WindowLeft, 0, 300, 0, 300},
        {ViewCommand::WindowRight, 0, 300, 300, 600},
        // Past the end of a 600 s recording: the curve simply ends.
        {ViewCommand::WindowRight, 300, 600, 600, 900},
        // The 16-bit bounds stop the window instead of wrapping round.
        {ViewCommand::WindowRight, 65000, 65300, 65235, 65535},
        {ViewCommand::WindowRight, 65235, 65535, 65235, 65535},
    };
    for (const auto& c : cases) {
        CountingHooks hooks;
        auto s = Viewed(hooks);
        s->view.windowStart = c.start;
        s->view.windowEnd = c.end;
        // A window that cannot move any further still reports a redraw.
        EXPECT_EQ(ViewCommandRun(*s, c.command), ViewOutcome::Redrawn);
        EXPECT_EQ(s->view.windowStart, c.newStart) << c.start << ".." << c.end;
        EXPECT_EQ(s->view.windowEnd, c.newEnd) << c.start << ".." << c.end;
    }
}

// The two commands run in this order on one state: the first must leave magnification 30 in place,
// which then gives the second something to reset. Each asks for one redraw.
TEST(ViewCommands, OverviewAndOriginalScaleRestoreTheView) {
    CountingHooks hooks;
    auto s = Viewed(hooks);
    s->view.windowStart = 120;
    s->view.windowEnd = 180;
    s->view.fragmentShown = true;
    s->view.magnification = 30;
    s->view.offset = -1234;
    s->view.zeroLine = 40;

    ViewCommandRun(*s, ViewCommand::HorizontalOverview);
    EXPECT_EQ(s->view.windowStart, 0);
    EXPECT_EQ(s->view.windowEnd, 600);  // rnd(3000 x 2 / 10)
    EXPECT_FALSE(s->view.fragmentShown);
    EXPECT_EQ(s->view.magnification, 30);  // the overview leaves the scale

    ViewCommandRun(*s, ViewCommand::OriginalScale);
    EXPECT_EQ(s->view.magnification, 1);
    EXPECT_EQ(s->view.offset, 0);
    EXPECT_EQ(s->view.zeroLine, 466);  // rnd(616 - 0.25 x 600)
    EXPECT_EQ(s->view.windowEnd, 600);
    EXPECT_EQ(hooks.redraws, 2);
}

// The loop goes through the command table itself, so an entry added there is tested without a
// change here. The values set before the call are ones that commands such as Invert or a window
// move would alter.
TEST(ViewCommands, NothingHappensWithoutAChromatogram) {
    for (const ViewCommandEntry& e : ViewCommandTable()) {
        CountingHooks hooks;
        auto s = Viewed(hooks);
        s->viewMode = ViewMode::NoChromatogram;
        s->workSignal[1] = 5;
        s->view.windowStart = 100;
        s->view.windowEnd = 200;
        EXPECT_EQ(ViewCommandRun(*s, e.command), ViewOutcome::None);
        EXPECT_EQ(s->workSignal[1], 5);
        EXPECT_EQ(s->view.windowStart, 100);
        EXPECT_EQ(s->view.windowEnd, 200);
        EXPECT_EQ(s->view.magnification, 1);
        // The flag is on in a fresh state, so a toggle that got through would show as false.
        EXPECT_TRUE(s->view.temperatureShown);
        EXPECT_FALSE(RectangleArmed(*s));
        EXPECT_EQ(hooks.redraws, 0);
    }
    // The double click and the press are not run through ViewCommandRun, so their own check of the
    // view mode is tested apart.
    CountingHooks hooks;
    auto s = Viewed(hooks);
    s->viewMode = ViewMode::NoChromatogram;
    EXPECT_EQ(ZeroAtRuler(*s), ViewOutcome::None);
    EXPECT_EQ(DragPress(*s, 200, 200), ViewOutcome::None);
}

// The set drops equal strings, so it reaches the size of the table only if no two commands share a
// hint.
TEST(ViewCommands, EveryCommandHasItsOwnHint) {
    std::set<std::string> hints;
    for (const ViewCommandEntry& e : ViewCommandTable()) {
        const std::string hint = ViewCommandHint(e.command);
        EXPECT_FALSE(hint.empty());
        hints.insert(hint);
    }
    EXPECT_EQ(hints.size(), ViewCommandTable().size());
    EXPECT_EQ(ViewCommandHint(ViewCommand::Fragment), "Прямоугольный фрагмент (F)"_cp);
}

TEST(ViewCommands, InvertNegatesTheSignalInMemory) {
    CountingHooks hooks;
    auto s = Viewed(hooks);
    s->pointCount = 5;
    // Points count from 1; element 0 only fills the place so that signal[p] and workSignal[p] have
    // the same index.
    const std::int16_t signal[] = {0, 100, -250, 32767, -32767, 7};
    for (int p = 1; p <= 5; ++p) s->workSignal[static_cast<std::size_t>(p)] = signal[p];
    s->workSignal[6] = 99;  // beyond pointCount: not part of the signal

    ViewCommandRun(*s, ViewCommand::Invert);
    EXPECT_EQ(s->workSignal[1], -100);
    EXPECT_EQ(s->workSignal[3], -32767);
    EXPECT_EQ(s->workSignal[4], 32767);
    EXPECT_EQ(s->workSignal[6], 99);
    // A second inversion gives back the first signal, because each of these five values has a
    // negation within 16 bits.
    ViewCommandRun(*s, ViewCommand::Invert);
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(s->workSignal[static_cast<std::size_t>(p)], signal[p]);

    // -32768 has no 16-bit negation: it is limited to 32767.
    s->workSignal[2] = -32768;
    // The limit loses one unit: inverting this point once more would give -32767, not the -32768
    // it started from.
    ViewCommandRun(*s, ViewCommand::Invert);
    EXPECT_EQ(s->workSignal[2], 32767);
    EXPECT_EQ(hooks.redraws, 3);
}

// Unlike zooming, the toggle leaves the overlay and the second file loaded. It starts from false
// so that both directions are seen.
TEST(ViewCommands, TemperatureToggleKeepsTheOverlay) {
    CountingHooks hooks;
    auto s = Viewed(hooks);
    s->view.temperatureShown = false;
    s->view.overlayCount = 2;
    s->secondFileLoaded = true;
    EXPECT_EQ(ViewCommandRun(*s, ViewCommand::TemperatureToggle), ViewOutcome::Redrawn);
    EXPECT_TRUE(s->view.temperatureShown);
    ViewCommandRun(*s, ViewCommand::TemperatureToggle);
    EXPECT_FALSE(s->view.temperatureShown);
    EXPECT_EQ(s->view.overlayCount, 2);
    EXPECT_TRUE(s->secondFileLoaded);
    EXPECT_EQ(hooks.redraws, 2);
}

// The offset becomes the negated signal value under the ruler, held to 16 bits, so value + offset
// is 0 and the point is drawn on the zero line. The overlay stays.
TEST(ViewCommands, DoubleClickPutsTheRulerValueOnTheZeroLine) {
    struct Case {
        int rulerColumn;
        int point;  // the point the ruler readout shows there
        std::int16_t value;
        int offset;
    } cases[] = {
        // 5 points a pixel: column L+10 is 10 s, point rnd(10 x 10 / 2).
        {110, 50, 1234, -1234},
        {110, 50, -300, 300},
        {110, 50, -32768, 32767},  // the offset is 16 bits
        {700, 3000, 77, -77},
    };
    for (const auto& c : cases) {
        CountingHooks hooks;
        auto s = Viewed(hooks);
        s->view.rulerX = c.rulerColumn;
        s->view.overlayCount = 1;
        s->workSignal[static_cast<std::size_t>(c.point)] = c.value;
        EXPECT_EQ(ZeroAtRuler(*s), ViewOutcome::Redrawn);
        EXPECT_EQ(s->view.offset, c.offset) << c.value;
        EXPECT_EQ(s->view.overlayCount, 1);
        EXPECT_EQ(hooks.redraws, 1);
        // For -32768 the limited offset leaves a sum of -1, which puts the point 1/73 of a pixel
        // below the zero line, so the exact comparison does not apply.
        if (c.value != -32768) {
            const ViewGeometry g = ViewGeometry::Of(*s);
            // Ties the double click to the drawing geometry: point 50 at 5 points a pixel is 10
            // columns from the left, column 110, where the ruler stood.
            EXPECT_EQ(g.ColumnOfPoint(c.point), c.rulerColumn);
            EXPECT_DOUBLE_EQ(g.RowOfValue(c.value), s->view.zeroLine);
        }
    }
}

// Column 700 is point 3000, past pointCount, so the value still in the buffer there must not be
// used. The offset becomes 0 instead of keeping 40 or turning to -555.
TEST(ViewCommands, DoubleClickBeyondTheSignalClearsTheOffset) {
    CountingHooks hooks;
    auto s = Viewed(hooks);
    s->pointCount = 100;        // 20 s of a 600 s window
    s->workSignal[3000] = 555;  // left over from a longer chromatogram
    s->view.rulerX = 700;
    s->view.offset = 40;
    ZeroAtRuler(*s);
    EXPECT_EQ(s->view.offset, 0);
}

// Runs the whole gesture for each rectangle. At one second a pixel, x 250 to 400 gives 150 to 300
// s. Vertically the scale grows by 300 over the rectangle's height, so 100 pixels give 3 and 150
// pixels give 2.
TEST(ViewCommands, FragmentNarrowsTheWindowAndFillsThePlotWithItsHeight) {
    struct Case {
        int x0, y0, x1, y1;
        int start, end;
        double magnification;
        bool done;
    } cases[] = {
        // 301-pixel plot: a rectangle 10 pixels high magnifies 300 / 10.
        {250, 100, 400, 110, 150, 300, 30, true},
        // Without height the window narrows but the scale stays and the
        // command waits for another rectangle.
        {250, 100, 400, 100, 150, 300, 1, false},
        // Without width the window keeps one second.
        {250, 100, 250, 200, 150, 151, 3, true},
        // A press left of the frame does not reach before 0.
        {40, 100, 160, 250, 0, 60, 2, true},
    };
    for (const auto& c : cases) {
        CountingHooks hooks;
        auto s = Viewed(hooks, 301);
        // Kept for the check after the release: a fragment changes the scale but does not move the
        // zero line.
        const int zero = s->view.zeroLine;
        EXPECT_EQ(ViewCommandRun(*s, ViewCommand::Fragment), ViewOutcome::Armed);
        EXPECT_TRUE(RectangleArmed(*s));
        EXPECT_EQ(DragPress(*s, c.x0, c.y0), ViewOutcome::Armed);
        RecordingCanvas canvas;
        EXPECT_EQ(DragMove(*s, canvas, (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2),
                  ViewOutcome::Dragging);
        ScriptedPrompts prompts;
        EXPECT_EQ(DragRelease(*s, canvas, c.x1, c.y1), ViewOutcome::Redrawn);
        EXPECT_EQ(s->view.windowStart, c.start) << c.x0;
        EXPECT_EQ(s->view.windowEnd, c.end) << c.x0;
        EXPECT_DOUBLE_EQ(s->view.magnification, c.magnification) << c.x0;
        // Only a rectangle with some height ends the command. The window has been narrowed in both
        // cases, so fragmentShown is set even while the command still waits.
        EXPECT_EQ(s->view.fragmentArmed, !c.done) << c.x0;
        EXPECT_TRUE(s->view.fragmentShown);
        EXPECT_EQ(s->view.zeroLine, zero);
        EXPECT_EQ(hooks.redraws, 1);
    }
}

// Applies a rectangle directly, without a drag. The window is read relative to the one shown: 300
// s on 600 pixels is 0.5 s a pixel, so column 400 is 100 + 150 = 250 s. The new factor multiplies
// the present scale, 100 x 30 = 3000, and is then limited.
TEST(ViewCommands, FragmentOfAFragmentAndTheMagnificationLimit) {
    CountingHooks hooks;
    auto s = Viewed(hooks, 301);
    s->view.windowStart = 100;
    s->view.windowEnd = 400;
    s->view.magnification = 100;
    // The right half of a 300 s window; the height would magnify 3000 times.
    ASSERT_TRUE(FragmentApply(*s, DragRect{400, 50, 700, 60}));
    EXPECT_EQ(s->view.windowStart, 250);
    EXPECT_EQ(s->view.windowEnd, 400);
    EXPECT_EQ(s->view.magnification, 1024);
}

TEST(ViewCommands, DragKeepsTheRectangleInThePlotAndDrawsARubberBand) {
    CountingHooks hooks;
    auto s = Viewed(hooks);
    RecordingCanvas canvas;
    ScriptedPrompts prompts;
    // Not armed: the press belongs to the ruler.
    EXPECT_EQ(DragPress(*s, 300, 300), ViewOutcome::None);
    EXPECT_EQ(DragMove(*s, canvas, 310, 310), ViewOutcome::None);
    EXPECT_TRUE(canvas.ops().empty());

    ViewCommandRun(*s, ViewCommand::Fragment);
    DragPress(*s, 300, 200);
    DragMove(*s, canvas, 350, 3);  // above the plot's top, 16
    // The corners come out ordered whichever way the mouse went, with y held to the frame's top.
    // The fixed corner stays the press at 300, 200.
    EXPECT_EQ(DragRectangle(*s), (DragRect{300, 16, 350, 200}));
    auto lines = canvas.Of(DrawOp::Line);
    ASSERT_EQ(lines.size(), 4u);  // nothing to erase at the first move
    for (const DrawOp& op : lines) {
        EXPECT_EQ(op.pen.color, colors::kRed);
        EXPECT_EQ(op.pen.mode, PenMode::NotXor);
    }
    canvas.Clear();
    DragMove(*s, canvas, 250, 260);
    EXPECT_EQ(DragRectangle(*s), (DragRect{250, 200, 300, 260}));
    lines = canvas.Of(DrawOp::Line);
    ASSERT_EQ(lines.size(), 8u);  // the old band erased, the new one drawn
    // The first four lines repeat the old band, whose top was 16; the next four are the new band
    // with its left side at 250. This order matters, since the old band goes away only by being
    // drawn over once more in the same mode.
    EXPECT_EQ(lines[0].y1, 16);
    EXPECT_EQ(lines[4].x1, 250);

    canvas.Clear();
    DragRelease(*s, canvas, 320, 10);
    EXPECT_FALSE(s->view.dragging);
    lines = canvas.Of(DrawOp::Line);
    ASSERT_EQ(lines.size(), 8u);
    // The release erases the last band and draws the final one in plain red. The pen must end in
    // Copy mode, or later drawing on this canvas would be mixed with what is under it.
    EXPECT_EQ(lines[7].pen.mode, PenMode::Copy);
    EXPECT_EQ(lines[4].y1, 16);
    EXPECT_EQ(canvas.pen().mode, PenMode::Copy);
    // The band is made of four lines, not of a rectangle that would also fill the plot inside it.
    EXPECT_TRUE(canvas.Of(DrawOp::Rect).empty());
}

TEST(ViewCommands, RubberBandTwiceRestoresThePicture) {
    PixelCanvas canvas(40, 30);
    canvas.Fill(Rgb(0x123456));
    // The blue line crosses both sides of the band, so restoring is tested on two background
    // colours.
    canvas.SetPenColor(colors::kBlue);
    canvas.MoveTo(0, 15);
    canvas.LineTo(39, 15);
    std::vector<Color> before;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) before.push_back(canvas.At(x, y));
    // Walks the pixels row by row in the order in which the copy was filled; the running index
    // depends on that.
    auto same = [&] {
        std::size_t i = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (!(canvas.At(x, y) == before[i++])) return false;
        return true;
    };
    const DragRect band{5, 5, 30, 25};
    // NotXor is its own inverse: a background byte 0x34 under a pen byte 0 becomes 0xCB, and the
    // second pass turns it back to 0x34. No saved copy of the picture is needed.
    DrawRubberBand(canvas, band, PenMode::NotXor);
    EXPECT_FALSE(same());
    EXPECT_EQ(canvas.At(15, 10), Rgb(0x123456));  // outline only, no fill
    DrawRubberBand(canvas, band, PenMode::NotXor);
    EXPECT_TRUE(same());
    DrawRubberBand(canvas, band, PenMode::Copy);
    EXPECT_EQ(canvas.At(5, 5), colors::kRed);
    EXPECT_EQ(canvas.At(15, 10), Rgb(0x123456));
}

// At most one rectangle command waits at a time, so the next drag has one meaning.
TEST(ViewCommands, ArmingOneRectangleCommandDisarmsTheOther) {
    CountingHooks hooks;
    auto s = Viewed(hooks);
    ViewCommandRun(*s, ViewCommand::Tuning);
    EXPECT_TRUE(s->view.tuningArmed);
    ViewCommandRun(*s, ViewCommand::Fragment);
    EXPECT_TRUE(s->view.fragmentArmed);
    EXPECT_FALSE(s->view.tuningArmed);
    EXPECT_EQ(hooks.redraws, 0);  // arming draws nothing

    // Opening a chromatogram disarms both.
    ViewReset(*s, s->view.drawingArea);
    EXPECT_FALSE(RectangleArmed(*s));
}

TEST(ViewCommands, TuningTakesTfAndUpMinFromTheRectangleByHand) {
    // Magnification 1 on a 600-pixel plot: labels every 10 mV (k = 2), 29
    // pixels apart (rnd(0.75 x 600 / 15.625)). 600 s on 600 pixels.
    struct Case {
        // The width gives Tf at 25 ms for each second: 60 s make 1500. The height, in label ticks,
        // gives Up min, times 10 for each step of gainExponent: two ticks of 10 mV at exponent 1
        // are 200.
        DragRect rect;
        int gainExponent;
        double magnification;
        int tf;
        double upMin;
    } cases[] = {
        {{100, 100, 160, 129}, 0, 1, 1500, 10.0},   // 60 s, one tick
        {{100, 100, 102, 158}, 1, 1, 50, 200.0},    // 2 s, two ticks x 10
        {{300, 200, 300, 200}, 0, 1, 0, 0.0},       // no size
        {{100, 100, 700, 129}, 5, 1, 15000, 0.25},  // gain above 4: Up min kept
        {{100, 100, 130, 123}, 0, 8, 750, 1.0},     // k = 3: 1 mV ticks 23 px apart
    };
    for (const auto& c : cases) {
        CountingHooks hooks;
        auto s = Viewed(hooks);
        // A start value none of the other cases yields, so the case that must keep Up min can be
        // told from one that sets it.
        s->params.upMin = 0.25;
        s->params.methodName = "ser1";
        s->header.gainExponent = static_cast<std::uint8_t>(c.gainExponent);
        s->view.magnification = c.magnification;
        TuningApply(*s, c.rect);
        EXPECT_EQ(s->params.filterTimeConstant, c.tf) << c.rect.x1;
        EXPECT_DOUBLE_EQ(s->params.upMin, c.upMin) << c.rect.y1;
        // A hand change, as in the parameters window.
        EXPECT_EQ(s->params.methodName, "?") << c.rect.x1;
    }
}

// Opens a real file through the settings and the opening sequence, since processing again after a
// release needs the data on disk.
class TuningReopenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "DATA" / "S1");
        // The program folder must be known before the settings are created in it, and they must
        // exist before they are read.
        state_->programFolder = root_;
        CreateMissingSettings(*state_);
        ReadSettings(*state_);
        state_->seriesFolder = "S1";
        state_->hooks = &hooks_;
        ViewLayout(*state_, PixelArea{91, 0, 732, 617});
    }

    // 16 Hz, 2000 samples of a slow saw, the final word.
    std::string WriteHrm(const char* name) const {
        // The saw repeats every 50 samples. At 16 Hz the 2000 samples last 125 s, the window
        // length expected after opening.
        Hrm hrm;
        hrm.header[10] = 0;
        for (int i = 0; i < 2000; ++i) hrm.samples.push_back(static_cast<std::int16_t>(i % 50));
        return CpName(folder_.PutHrm(root_ / "DATA" / "S1" / name, hrm));
    }

    ks::ProgramFolder folder_{"ks_tuning"};
    // Members are initialised in the order they are declared, so folder_ has to stand above this
    // line.
    const std::filesystem::path root_ = folder_.Root();
    std::unique_ptr<WorkState> state_ = std::make_unique<WorkState>();
    CountingHooks hooks_;
    ScriptedPrompts prompts_;
};

TEST_F(TuningReopenTest, ReleaseSetsTheParametersAndProcessesTheChromatogramAgain) {
    TakeChosenFiles(*state_, {WriteHrm("H1A.hrm")});
    ASSERT_TRUE(OpenSequence(*state_, prompts_));
    ASSERT_EQ(state_->view.windowEnd, 125);  // 250 points of 0.5 s
    // Not 1, so that the last check shows the reopening reset the scale.
    state_->view.magnification = 4;

    ViewCommandRun(*state_, ViewCommand::Tuning);
    RecordingCanvas canvas;
    DragPress(*state_, 100, 300);
    DragMove(*state_, canvas, 300, 310);
    // Opening may already have refreshed the parameters, so the release is measured against the
    // count at this moment.
    const int parameters = hooks_.parameters;
    // 480 of 600 pixels: 100 s of the 125 s window, 2500 ms.
    EXPECT_EQ(ReleaseDrag(*state_, canvas, 580, 320, prompts_), ViewOutcome::Reopened);
    EXPECT_EQ(state_->params.filterTimeConstant, 2500);
    EXPECT_GT(hooks_.parameters, parameters);
    EXPECT_FALSE(RectangleArmed(*state_));
    // Processed again with the new Tf: 16 x 2.5 = 40 samples a point.
    EXPECT_EQ(state_->decimationWidth, 40);
    // 2000 samples at 40 a point give 50 points; before the release it was 8 a point and 250
    // points.
    EXPECT_EQ(state_->pointCount, 50);
    EXPECT_EQ(state_->viewMode, ViewMode::Viewing);
    EXPECT_EQ(state_->view.magnification, 1);
}

}  // namespace
}  // namespace ks
