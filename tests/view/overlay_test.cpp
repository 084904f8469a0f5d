/*
 * Writes chromatogram files into a program folder of the fixture's own, opens one, overlays or
 * subtracts a second, and checks both the work state and the drawing operations kept by a
 * recording canvas. Overlay makes the second file the current one and draws its curve alone;
 * subtraction changes the signal and keeps the first file's name, marking and frequency. Opening a
 * file brings the viewing mode both commands need, and opening again resets the overlay count and
 * the second-file flag. Dialogs go through scripted prompts: a test fills the list of files to
 * choose and reads back what was said.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "road/opening.h"
#include "road/settings.h"
#include "view/overlay.h"
#include "view/recording_canvas.h"
#include "view/redraw_view.h"
#include "view/view_commands.h"
#include "view/view_geometry.h"
#include "support/words.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;
using namespace colors;

// A chromatogram written in code: frequency code, samples, marks, final word.
struct Recording {
    std::int16_t code = 10;  // 10 Hz
    Words samples;
    // A mark is start, end and kind letter, in this order.
    std::vector<std::array<std::int16_t, 3>> marks;
    std::int16_t finalWord = 200;
};

// Samples that differ from one another, so a point taken from the wrong word
// shows.
Words Saw(int n, int step = 37) {
    // Values run from -100 to 399. They repeat after 500 samples for the steps 37, 11 and 13,
    // which share no factor with 500, and after 100 samples for step 5. With step 37, sample 1 is
    // -63 and sample 15 is 555 % 500 - 100 = -45.
    Words w(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        w[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k * step) % 500 - 100);
    return w;
}

class OverlayTest : public ::testing::Test {
  protected:
    // The folders and programFolder have to be in place before the settings are created and read.
    // The filter and marking values are set after ReadSettings, so that what it reads cannot
    // replace them.
    void SetUp() override {
        fs::create_directories(root_ / "DATA" / "S1");
        fs::create_directories(root_ / "DATA" / "S2");
        s_->programFolder = root_;
        CreateMissingSettings(*s_);
        ReadSettings(*s_);
        s_->seriesFolder = "S1";
        // Frame L=9..R=609, T=16..B=616.
        ViewLayout(*s_, PixelArea{0, 0, 641, 617});
        // The width grows with the frequency: 200 gives groups of 4 samples at 20 Hz, and 100
        // gives groups of 1 at 10 Hz. The expected points below are worked out from these widths.
        s_->params.filterTimeConstant = 200;  // width 2 at 10 Hz
        // Marks come from the file itself, so markCount tells whose marking is in place.
        s_->params.markingMethod = MarkingMethod::File;
        s_->view.temperatureShown = false;
    }

    // Returns the path in the string form that the file choice and the overlay and subtraction
    // functions take.
    std::string Write(const std::string& series, const std::string& name,
                      const Recording& h) const {
        Hrm hrm(h.code, h.samples);
        hrm.marks = h.marks;
        hrm.finalWord = h.finalWord;
        return CpName(folder_.PutHrm(root_ / "DATA" / series / name, hrm));
    }
    // Puts bare words on disk, so a test decides the whole content itself: a file too short, a
    // zero in the frequency word, or more samples than the signal can hold.
    std::string WriteWords(const std::string& series, const std::string& name,
                           const Words& words) const {
        return CpName(folder_.Put(root_ / "DATA" / series / name, Bytes(words)));
    }

    // Opens a file as the analyst does: choice, load, processing.
    void Open(const std::string& path) {
        TakeChosenFiles(*s_, {path});
        // The ASSERT macros return from Open alone, which is why it is void; after a failure here
        // the calling test still runs on.
        ASSERT_TRUE(OpenSequence(*s_, prompts_));
        ASSERT_EQ(s_->viewMode, ViewMode::Viewing);
    }

    std::vector<DrawOp> CurveLines(const RecordingCanvas& c, Color color) const {
        auto lines = c.LinesIn(color);
        // The ruler is drawn with an Xor pen; leaving such lines out keeps it from passing for a
        // curve.
        std::erase_if(lines, [](const DrawOp& op) { return op.pen.mode != PenMode::Copy; });
        return lines;
    }

    // Has to be declared before root_: members are initialised in this order, and root_ asks
    // folder_ for its path.
    ks::ProgramFolder folder_{"ks_overlay"};
    const std::filesystem::path root_ = folder_.Root();
    std::unique_ptr<WorkState> s_ = std::make_unique<WorkState>();
    ScriptedPrompts prompts_;
};

TEST_F(OverlayTest, TwoOverlaysTakeTheNextColoursAndMoveTheLabelRight) {
    Recording first{10, Saw(3000), {{100, 200, 'M'}}, 200};
    const std::string h1 = Write("S1", "H1A.hrm", first);
    Open(h1);
    const auto h2 =
        Write("S1", "H2A.hrm", Recording{10, Saw(2000, 11), {{50, 60, 'M'}, {70, 90, 'M'}}, 200});
    // Another frequency: the overlay draws it on its own time scale.
    const auto h3 = Write("S2", "H3A.hrm", Recording{20, Saw(4000, 5), {}, 200});
    s_->view.windowStart = 3;
    s_->view.windowEnd = 100;
    // The first file lasts 3000 / 10 = 300 s, the two overlays 2000 / 10 and 4000 / 20 = 200 s, so
    // a duration taken from an overlay would show.
    const int duration = s_->durationSeconds;
    // A second file never brings the method bound to its channel.
    s_->bindingOn = true;
    s_->channelMethods[0] = "bound.trp";
    const std::string method = s_->params.methodName;

    // One name goes to each dialog, in this order. The said list is not cleared in between, so the
    // second dialog is entry 1.
    prompts_.files = {h2, h3};
    RecordingCanvas green, red;
    ASSERT_TRUE(OverlayCommand(*s_, prompts_, green));
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].text,
              "Загрузка хроматограмы для наложения"_cp + "|*.hrm|" + CpName(root_ / "DATA" / "S1"));
    // H2A.hrm lies in S1, so this dialog still starts there; the series folder moves to S2 with
    // H3A.hrm.
    ASSERT_TRUE(OverlayCommand(*s_, prompts_, red));
    EXPECT_EQ(prompts_.said[1].text,
              "Загрузка хроматограмы для наложения"_cp + "|*.hrm|" + CpName(root_ / "DATA" / "S1"));

    struct Case {
        const RecordingCanvas* canvas;
        Color color;
        const char* label;
        // The label moves 60 pixels to the right with each overlay: 79 for the first, 139 for the
        // second.
        int labelX;
    } cases[] = {{&green, kGreen, "H2A.hrm", 9 + 10 + 60}, {&red, kRed, "H3A.hrm", 9 + 10 + 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the curve layer: no frame, axes or marks over the picture.
        EXPECT_TRUE(c.canvas->Of(DrawOp::Rect).empty());
        EXPECT_TRUE(c.canvas->LinesIn(kNavy).empty());
        EXPECT_TRUE(c.canvas->LinesIn(kLime).empty());
        const auto lines = c.canvas->Of(DrawOp::Line);
        ASSERT_FALSE(lines.empty());
        // Each command has its own canvas, so an earlier curve drawn again in its old colour would
        // fail here.
        for (const auto& op : lines) EXPECT_EQ(op.pen.color, c.color);
        const auto label = c.canvas->TextsEqual(c.label);
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].x1, c.labelX);
        EXPECT_EQ(label[0].font.color, c.color);
    }

    // The last overlaid file is now the current chromatogram, unprocessed.
    EXPECT_EQ(s_->view.overlayCount, 2);
    EXPECT_TRUE(s_->secondFileLoaded);
    EXPECT_EQ(s_->currentFileName, h3);
    EXPECT_EQ(s_->seriesFolder, "S2");
    EXPECT_EQ(s_->samplingFrequency, 20.0);
    EXPECT_EQ(s_->decimationWidth, 4);
    EXPECT_EQ(s_->peaks.markCount, 0);
    EXPECT_EQ(s_->params.methodName, method);
    EXPECT_EQ(s_->viewMode, ViewMode::Viewing);
    // The view's time window applies to the new curves as well.
    EXPECT_EQ(s_->view.windowStart, 3);
    EXPECT_EQ(s_->view.windowEnd, 100);
    EXPECT_EQ(s_->durationSeconds, duration);
    // The red curve starts at the point of second 3 of the 20 Hz file.
    EXPECT_EQ(ViewGeometry::Of(*s_).firstVisiblePoint, 15);
}

// A refused overlay still takes a place: the old signal is drawn again in the next colour with its
// label moved, and both the count and the second-file flag are set.
TEST_F(OverlayTest, RefusedOverlayRedrawsTheUnchangedCurveAtTheNextPlace) {
    struct Case {
        const char* what;
        // 99 words are too few for a chromatogram although the frequency word is not zero; 300
        // words are enough, but word 0, the frequency code, is 0. The kind of message tells the
        // two refusals apart.
        Words words;
        char said;
    } cases[] = {
        {"empty", Words(99, 1), 'I'},
        {"no frequency", Words(300, 0), 'W'},
    };
    const std::string h1 = Write("S1", "H1A.hrm", Recording{10, Saw(3000), {{100, 200, 'M'}}, 200});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening again takes the overlay count back to 0; without it the second case would draw
        // its label at 139 instead of 79.
        Open(h1);
        const auto signal = s_->workSignal;
        const auto bad = WriteWords("S2", "H9A.hrm", c.words);
        prompts_.said.clear();
        RecordingCanvas canvas;
        // Called past the command and its file dialog, so the refusal is the one message in the
        // list.
        EXPECT_FALSE(OverlayFile(*s_, prompts_, canvas, bad));
        ASSERT_EQ(prompts_.said.size(), 1u);
        EXPECT_EQ(prompts_.said[0].kind, c.said);
        if (c.said == 'I') {
            EXPECT_EQ(prompts_.said[0].text, "Файл пустой"_cp);
        }
        EXPECT_EQ(s_->workSignal, signal);
        EXPECT_EQ(s_->peaks.markCount, 1);
        // The signal is still the first file's, and so is the current name.
        EXPECT_EQ(s_->currentFileName, h1);
        EXPECT_EQ(s_->seriesFolder, "S1");
        EXPECT_EQ(s_->view.overlayCount, 1);
        EXPECT_TRUE(s_->secondFileLoaded);
        const auto label = canvas.TextsEqual("H1A.hrm");
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].x1, 9 + 10 + 60);
        EXPECT_FALSE(CurveLines(canvas, kGreen).empty());
    }
}

TEST_F(OverlayTest, UnreadableSecondFileChangesNothing) {
    const std::string h1 = Write("S1", "H1A.hrm", Recording{10, Saw(3000), {{100, 200, 'M'}}, 200});
    Open(h1);
    const auto signal = s_->workSignal;
    const std::string missing = CpName(root_ / "DATA" / "S2" / "H7A.hrm");
    // The failed read throws before the state is touched, so both passes share one opened file,
    // and the second pass also shows that the first left nothing behind.
    for (bool overlay : {true, false}) {
        SCOPED_TRACE(overlay ? "overlay" : "subtraction");
        RecordingCanvas canvas;
        if (overlay) {
            EXPECT_THROW(OverlayFile(*s_, prompts_, canvas, missing), IoError);
        } else {
            EXPECT_THROW(SubtractFile(*s_, prompts_, canvas, missing), IoError);
        }
        EXPECT_TRUE(canvas.ops().empty());
        EXPECT_EQ(s_->workSignal, signal);
        EXPECT_EQ(s_->currentFileName, h1);
        EXPECT_EQ(s_->seriesFolder, "S1");
        EXPECT_EQ(s_->view.overlayCount, 0);
        EXPECT_FALSE(s_->secondFileLoaded);
    }
}

TEST_F(OverlayTest, CommandsOnlyInViewingAndACancelChangesNothing) {
    const std::string h1 = Write("S1", "H1A.hrm", Recording{10, Saw(3000), {}, 200});
    Open(h1);
    const auto signal = s_->workSignal;
    struct Case {
        ViewMode mode;
        bool asked;
    } cases[] = {{ViewMode::NoChromatogram, false},
                 {ViewMode::MarkingCorrection, false},
                 {ViewMode::GroupEditing, false},
                 {ViewMode::TableBuilt, false},
                 {ViewMode::Viewing, true}};
    for (const auto& c : cases) {
        // The mode is set by hand over an opened chromatogram, so the mode alone decides and not a
        // lack of data.
        s_->viewMode = c.mode;
        prompts_.said.clear();
        prompts_.files.clear();  // the dialog is cancelled
        RecordingCanvas canvas;
        EXPECT_FALSE(OverlayCommand(*s_, prompts_, canvas));
        EXPECT_FALSE(SubtractionCommand(*s_, prompts_, canvas).has_value());
        // In viewing mode the two commands ask once each, which makes 2; in the other modes they
        // return before the dialog.
        EXPECT_EQ(prompts_.said.size(), c.asked ? 2u : 0u) << static_cast<int>(c.mode);
        EXPECT_TRUE(canvas.ops().empty());
        EXPECT_EQ(s_->workSignal, signal);
        EXPECT_EQ(s_->view.overlayCount, 0);
        EXPECT_FALSE(s_->secondFileLoaded);
        EXPECT_EQ(s_->viewMode, c.mode);
    }
}

TEST_F(OverlayTest, SubtractingTheFileFromItselfLeavesMinusTheEighthPoint) {
    const Words raw = Saw(3000);
    const std::string h1 = Write("S1", "H1A.hrm", Recording{10, raw, {}, 200});
    Open(h1);
    ASSERT_EQ(s_->decimationWidth, 2);
    ASSERT_EQ(s_->pointCount, 1500);
    // Width 2: point i is sample 2i - 1 (from 0); the load took point 8 away.
    const int z = raw[15];
    // With z = 0 the test could not tell whether the load takes point 8 away at all.
    ASSERT_NE(z, 0);

    prompts_.files = {h1};
    RecordingCanvas first;
    ASSERT_TRUE(SubtractionCommand(*s_, prompts_, first));
    for (int i = 1; i <= s_->pointCount; ++i)
        ASSERT_EQ(s_->workSignal[static_cast<std::size_t>(i)], -z) << i;

    // Each run subtracts the file once more.
    RecordingCanvas canvas;
    // Works on what the first run left. Point 1 held 45, and raw[1] = -63 comes off again, which
    // gives 108.
    ASSERT_TRUE(SubtractFile(*s_, prompts_, canvas, h1));
    for (int i = 1; i <= s_->pointCount; ++i)
        ASSERT_EQ(s_->workSignal[static_cast<std::size_t>(i)],
                  -z - raw[static_cast<std::size_t>(2 * i - 1)])
            << i;
    EXPECT_TRUE(s_->secondFileLoaded);
    EXPECT_EQ(s_->viewMode, ViewMode::Viewing);
}

TEST_F(OverlayTest, SubtractionKeepsTheMarkingAndPutsTheNameBack) {
    const Words raw = Saw(3000);
    const std::string h1 =
        Write("S1", "H1A.hrm", Recording{10, raw, {{100, 200, 'M'}, {300, 400, 'M'}}, 200});
    Open(h1);
    ASSERT_EQ(s_->peaks.markCount, 2);
    // A copy, like the signal taken below: the subtraction works on the state in place, and the
    // checks need the values from before it.
    const PeakTable marking = s_->peaks;
    const double frequency = s_->samplingFrequency;
    // Another frequency and its own marks: neither is taken.
    const Words second = Saw(600, 13);
    const auto h2 = Write("S2", "H2A.hrm", Recording{20, second, {{5, 9, 'M'}}, 700});
    const auto before = s_->workSignal;
    // Puts the ruler at a known x, which the last drawing operation is checked against.
    s_->view.rulerX = 50;

    RecordingCanvas canvas;
    const auto readout = SubtractFile(*s_, prompts_, canvas, h2);
    ASSERT_TRUE(readout.has_value());

    EXPECT_EQ(s_->currentFileName, h1);
    EXPECT_EQ(s_->seriesFolder, "S1");
    EXPECT_EQ(s_->peaks.markCount, 2);
    // Reduces a table to the start, end, kind and substance of its entries, so that two tables
    // compare in one step.
    auto marks = [](const PeakTable& t) {
        std::vector<std::tuple<int, int, char, std::string>> v;
        for (const auto& e : t.entries) v.emplace_back(e.start, e.end, e.kind, e.substance);
        return v;
    };
    EXPECT_EQ(marks(s_->peaks), marks(marking));
    EXPECT_EQ(s_->samplingFrequency, frequency);
    // The second file is grouped by this width as well. Its own 20 Hz would give 4, and the
    // expected points below would not fit.
    EXPECT_EQ(s_->decimationWidth, 2);
    EXPECT_EQ(s_->params.filterTimeConstant, 200);

    // The second file is 624 words: header, 600 samples, a mark record and
    // the final word, all taken in groups of two from word 20 on (the later
    // word of each pair). Its eighth point is not taken away.
    auto expected = before;
    for (int i = 1; i <= 300; ++i) {
        const auto k = static_cast<std::size_t>(i);
        expected[k] = static_cast<std::int16_t>(before[k] - second[2 * k - 1]);
    }
    // 624 words less the 20 of the header make 302 pairs. The last two are (5, 9) and ('M', 700),
    // and the later word of each is taken.
    expected[301] = static_cast<std::int16_t>(before[301] - 9);    // the mark's end
    expected[302] = static_cast<std::int16_t>(before[302] - 700);  // the final word
    for (int i = 1; i <= s_->pointCount; ++i)
        ASSERT_EQ(s_->workSignal[static_cast<std::size_t>(i)],
                  expected[static_cast<std::size_t>(i)])
            << i;

    // Layers 1 to 5 with the subtracted file's label, then the ruler.
    EXPECT_EQ(canvas.Of(DrawOp::Rect).size(), 2u);
    const auto label = canvas.TextsEqual("H2A.hrm");
    ASSERT_EQ(label.size(), 1u);
    // 19, without the 60 pixels of an overlay: a subtraction does not count as one.
    EXPECT_EQ(label[0].x1, 9 + 10);
    EXPECT_EQ(label[0].font.color, kBlue);
    EXPECT_FALSE(CurveLines(canvas, kBlue).empty());
    EXPECT_FALSE(CurveLines(canvas, kLime).empty());  // the marking's baselines
    ASSERT_FALSE(canvas.ops().empty());
    // An Xor line is removed by drawing it again, which works only if nothing was drawn over it,
    // so the ruler has to come last.
    const DrawOp& last = canvas.ops().back();
    EXPECT_EQ(last.pen.mode, PenMode::Xor);
    EXPECT_EQ(last.pen.color, kRed);
    EXPECT_EQ(last.x1, 50);
    EXPECT_EQ(last.x2, 50);
    // The readout is worked out again after the call, so the returned one has to describe the
    // signal after subtraction.
    EXPECT_EQ(readout->time, RulerReadoutOf(*s_).time);
    EXPECT_EQ(readout->signal, RulerReadoutOf(*s_).signal);
}

TEST_F(OverlayTest, SubtractionWrapsOnSixteenBits) {
    s_->params.filterTimeConstant = 100;  // width 1: point i is sample i - 1
    // Zero samples make point 8 zero, so the load takes nothing away and the cases below keep
    // their exact values.
    Words a(500, 0), b(500, 0);
    struct Case {
        int point;
        // 30000 + 10000 = 40000 is above 32767 and wraps to 40000 - 65536 = -25536; -32768 - 1
        // wraps to 32767. The last case stays in range and shows the plain difference.
        std::int16_t first, second, result;
    } cases[] = {
        {101, 30000, -10000, -25536},
        {102, -30000, 10000, 25536},
        {103, -32768, 1, 32767},
        {104, 32767, -1, -32768},
        {105, 5, 7, -2},
    };
    for (const auto& c : cases) {
        a[static_cast<std::size_t>(c.point - 1)] = c.first;
        b[static_cast<std::size_t>(c.point - 1)] = c.second;
    }
    const std::string h1 = Write("S1", "H1A.hrm", Recording{10, a, {}, 100});
    const std::string h2 = Write("S1", "H2A.hrm", Recording{10, b, {}, 100});
    Open(h1);
    ASSERT_EQ(s_->decimationWidth, 1);
    RecordingCanvas canvas;
    ASSERT_TRUE(SubtractFile(*s_, prompts_, canvas, h2));
    for (const auto& c : cases)
        EXPECT_EQ(s_->workSignal[static_cast<std::size_t>(c.point)], c.result) << c.point;
}

TEST_F(OverlayTest, EmptySecondFileIsNotSubtracted) {
    const std::string h1 = Write("S1", "H1A.hrm", Recording{10, Saw(3000), {}, 200});
    Open(h1);
    const auto signal = s_->workSignal;
    // The words are not zero, so the frequency gives no reason to refuse; the length of 99 words
    // decides.
    const auto empty = WriteWords("S2", "H8A.hrm", Words(99, 1000));
    RecordingCanvas canvas;
    // Unlike a refused overlay, a refused subtraction draws nothing and leaves the second-file
    // flag unset.
    EXPECT_FALSE(SubtractFile(*s_, prompts_, canvas, empty).has_value());
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].text, "Файл пустой"_cp);
    EXPECT_EQ(s_->workSignal, signal);
    EXPECT_FALSE(s_->secondFileLoaded);
    EXPECT_EQ(s_->currentFileName, h1);
    EXPECT_TRUE(canvas.ops().empty());
}

TEST_F(OverlayTest, OpeningAChromatogramEndsOverlayAndSubtraction) {
    const std::string h1 = Write("S1", "H1A.hrm", Recording{10, Saw(3000), {}, 200});
    const auto h2 = Write("S1", "H2A.hrm", Recording{10, Saw(2000, 11), {}, 200});
    Open(h1);
    RecordingCanvas canvas;
    ASSERT_TRUE(OverlayFile(*s_, prompts_, canvas, h2));
    // The overlay made H2A.hrm the current file, so H1A.hrm is subtracted from that one. The
    // overlay count stays at 1.
    ASSERT_TRUE(SubtractFile(*s_, prompts_, canvas, h1).has_value());
    ASSERT_EQ(s_->view.overlayCount, 1);
    ASSERT_TRUE(s_->secondFileLoaded);

    Open(h1);
    EXPECT_EQ(s_->view.overlayCount, 0);
    EXPECT_FALSE(s_->secondFileLoaded);
    RecordingCanvas view;
    RedrawView(*s_, view);
    const auto label = view.TextsEqual("H1A.hrm");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].x1, 9 + 10);
    EXPECT_EQ(label[0].font.color, kBlue);
    // A fresh load takes the value of point 8 from the signal, so the point itself becomes 0; a
    // signal left over from the subtraction would show here.
    EXPECT_EQ(s_->workSignal[8], 0);
}

TEST_F(OverlayTest, OriginalScaleAfterAnOverlayShowsOnlyTheLastFileInBlue) {
    const std::string h1 = Write("S1", "H1A.hrm", Recording{10, Saw(3000), {{100, 200, 'M'}}, 200});
    const auto h2 = Write("S1", "H2A.hrm", Recording{10, Saw(2000, 11), {{50, 60, 'M'}}, 200});
    Open(h1);
    RecordingCanvas overlay;
    ASSERT_TRUE(OverlayFile(*s_, prompts_, overlay, h2));
    // Clears the count and the flag without bringing H1A.hrm back: the overlay had already made
    // H2A.hrm the current chromatogram.
    ViewCommandRun(*s_, ViewCommand::OriginalScale);
    EXPECT_EQ(s_->view.overlayCount, 0);
    EXPECT_FALSE(s_->secondFileLoaded);

    RecordingCanvas view;
    RedrawView(*s_, view);
    EXPECT_TRUE(view.TextsEqual("H1A.hrm").empty());
    const auto label = view.TextsEqual("H2A.hrm");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].x1, 9 + 10);
    EXPECT_EQ(label[0].font.color, kBlue);
    // Green is left only for the vertical end mark of the peak.
    for (const auto& op : CurveLines(view, kGreen)) EXPECT_EQ(op.x1, op.x2);
    EXPECT_FALSE(CurveLines(view, kBlue).empty());
    // The overlaid file's own marking is the one shown now.
    EXPECT_EQ(s_->peaks.markCount, 1);
    EXPECT_EQ(s_->peaks[1].start, 50);
}

TEST_F(OverlayTest, LongSecondFileFillsTheSignalToItsLastPoint) {
    // 40000 samples at width 1 reach past point 32768; nothing beyond it is
    // touched and every point up to it is.
    Words words(20, 0);
    // Word 0 is the frequency code. The 20 words of the header are not part of the signal, so the
    // first sample goes to point 1.
    words[0] = 10;
    words.insert(words.end(), 40000, 3);
    const std::string path = WriteWords("S1", "H5A.hrm", words);
    // make_unique fills the array with zeros, so a point subtracted exactly once ends at 0 - 3 =
    // -3. Index 0 is not a point and has to stay 0.
    auto signal = std::make_unique<std::array<std::int16_t, kMaxPoints + 1>>();
    ASSERT_TRUE(SubtractChromatogram(*signal, 1, path));
    EXPECT_EQ((*signal)[0], 0);
    for (int i = 1; i <= kMaxPoints; ++i)
        ASSERT_EQ((*signal)[static_cast<std::size_t>(i)], -3) << i;
}

}  // namespace
}  // namespace ks
