/*
 * Tests how a marked peak gets its boundary levels, apex and extremum, first through ExtremumStep
 * alone and then through the whole ProcessingPipeline. The cases start from FlatState, write a
 * synthetic signal into workSignal, set peaks.markCount and fill marks counted from 1, then
 * compare the table after the call. The pipeline cases add a scratch folder with an empty
 * calibration, scripted prompts and a hook that counts redraws. Their stored marks lie away from
 * the one triangle that detection can find, so the result shows whether marks were kept or made
 * anew.
 */
#include <gtest/gtest.h>

#include "core/hooks.h"
#include "core/prompts.h"
#include "marking/marking.h"
#include "road/pipeline.h"
#include "signal_fixture.h"
#include "support/case_name.h"

namespace ks {
namespace {

using test::FlatState;
using test::Put;
using test::Triangle;

// Fills one entry and leaves markCount to the caller. The boundaries are stored as unsigned 16-bit
// numbers, so 40000 survives the cast while 65536 would wrap to 0.
void Mark(WorkState& state, int i, int start, int end, char kind = 'M') {
    state.peaks[i].start = static_cast<std::uint16_t>(start);
    state.peaks[i].end = static_cast<std::uint16_t>(end);
    state.peaks[i].kind = kind;
}

TEST(ExtremumStep, NegativePeakTakesTheFirstSmallestPoint) {
    auto state = FlatState(100);
    // Points 52 and 53 both hold -100. The middle of 49..56 is 52.5, rounded to 52, which lies
    // below the zero boundaries, so the peak is negative and the earlier of the two equal points
    // wins.
    Put(*state, 50, {0, -50, -100, -100, -50, 0});
    state->peaks.markCount = 1;
    Mark(*state, 1, 49, 56);
    ExtremumStep(*state);
    EXPECT_EQ(state->peaks[1].apex, 52);
    EXPECT_EQ(state->peaks[1].extremum, -100);
    EXPECT_EQ(state->peaks[1].startLevel, 0);
    EXPECT_EQ(state->peaks[1].endLevel, 0);
}

// The first point of the extremum wherever it lies in a long peak, the
// value met again later or not.
TEST(ExtremumStep, LongPeaksTakeTheFirstPointOfTheirExtremum) {
    struct Case {
        const char* name;
        int sign, at, again;  // again: a later point with the same value, 0 for none
    } cases[] = {
        {"positiveEarly", 1, 12, 0},   {"positiveLate", 1, 86, 0},  {"positiveTwice", 1, 33, 70},
        {"negativeTwice", -1, 47, 48}, {"negativeLast", -1, 89, 0},
    };
    for (const auto& c : cases) {
        auto state = FlatState(200);
        // The background is 100 to 149 units in size with the sign of the case, so each inner
        // point lies on the same side of the zero boundaries and the 30000 written below is the
        // clear extremum. Points 11 and 89 are the first and last inside the mark 10..90;
        // "negativeLast" puts the extremum on 89 itself.
        for (int p = 11; p <= 89; ++p)
            state->workSignal[p] = static_cast<std::int16_t>(c.sign * (100 + (p * 37) % 50));
        state->workSignal[c.at] = static_cast<std::int16_t>(c.sign * 30000);
        if (c.again) state->workSignal[c.again] = static_cast<std::int16_t>(c.sign * 30000);
        state->peaks.markCount = 1;
        Mark(*state, 1, 10, 90);
        ExtremumStep(*state);
        EXPECT_EQ(state->peaks[1].apex, c.at) << c.name;
        EXPECT_EQ(state->peaks[1].extremum, c.sign * 30000) << c.name;
    }
}

struct MiddleCase {
    const char* name;
    int end;   // marks 10..end
    int apex;  // point 11 is above the boundaries, point 12 below, 13 above
};

class ExtremumMiddle : public testing::TestWithParam<MiddleCase> {};

// The middle point decides the sign; (10 + 13) / 2 = 11.5 and (10 + 15) / 2
// = 12.5 both round to 12 (halves to even), which lies below the boundaries.
TEST_P(ExtremumMiddle, MiddlePointRoundsHalfToEven) {
    auto state = FlatState(100);
    // Cutting 11.5 down to 11, or rounding 12.5 up to 13, would read a 5, take the peak for
    // positive and give extremum 5 at point 11. Each row thus rules out one wrong rounding.
    Put(*state, 10, {0, 5, -5, 5, 0, 0});
    state->peaks.markCount = 1;
    Mark(*state, 1, 10, GetParam().end);
    ExtremumStep(*state);
    EXPECT_EQ(state->peaks[1].apex, GetParam().apex);
    EXPECT_EQ(state->peaks[1].extremum, -5);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtremumMiddle,
                         testing::Values(MiddleCase{"MiddleElevenAndAHalf", 13, 12},
                                         MiddleCase{"MiddleTwelveAndAHalf", 15, 12}),
                         [](const testing::TestParamInfo<MiddleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ExtremumStep, MarksBeyondTheRecordingReadTheSignalArrayAsItStands) {
    auto state = FlatState(100);
    Put(*state, 95, {40});
    Put(*state, 100, {77});
    // Past pointCount the array holds what the decimation left there.
    for (int i = 101; i <= 200; ++i) state->workSignal[i] = 500;
    state->workSignal[kMaxPoints] = -9;
    state->peaks.markCount = 3;
    // The middle, point 120, reads 500, so the peak is positive. The values 40 at 95 and 77 at 100
    // are smaller, which puts the first largest point at 101, just past pointCount.
    Mark(*state, 1, 90, 150);
    Mark(*state, 2, 32760, 40000 % 65536);  // runs past the array's end
    Mark(*state, 3, 60, 50);                // reversed, as a damaged file may hold
    // A value no search would give here: finding it again afterwards shows that a reversed mark
    // gets no new apex.
    state->peaks[3].apex = 4321;
    ExtremumStep(*state);
    EXPECT_EQ(state->peaks[1].endLevel, 500);
    EXPECT_EQ(state->peaks[1].apex, 101);
    EXPECT_EQ(state->peaks[1].extremum, 500);
    // Only points up to the last one of the array are read.
    EXPECT_EQ(state->peaks[2].endLevel, -9);
    EXPECT_EQ(state->peaks[2].apex, 32760);
    EXPECT_EQ(state->peaks[3].apex, 4321);
    EXPECT_EQ(state->peaks[2].substance, "?");
}

struct SubstanceCase {
    const char* name;
    ViewMode mode;
    bool editing;
    const char* expected;
};

class ExtremumSubstance : public testing::TestWithParam<SubstanceCase> {};

// The name survives in two ways, by the view mode TableBuilt or by the editing argument; the last
// row keeps the mode at Viewing so that only the argument can be the cause.
TEST_P(ExtremumSubstance, NamesResetUnlessTableBuiltOrEditing) {
    auto state = FlatState(100);
    Triangle(*state, 20, 10, 10);
    state->peaks.markCount = 1;
    Mark(*state, 1, 19, 39);
    state->peaks[1].substance = "CH4";
    state->viewMode = GetParam().mode;
    ExtremumStep(*state, GetParam().editing);
    EXPECT_EQ(state->peaks[1].substance, GetParam().expected);
    // Holds in every row: keeping the name does not skip the measuring. The triangle starts at 20
    // and rises for 10 steps, so its top is at 30.
    EXPECT_EQ(state->peaks[1].apex, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtremumSubstance,
    testing::Values(SubstanceCase{"Viewing", ViewMode::Viewing, false, "?"},
                    SubstanceCase{"Correction", ViewMode::MarkingCorrection, false, "?"},
                    SubstanceCase{"Groups", ViewMode::GroupEditing, false, "?"},
                    SubstanceCase{"TableBuilt", ViewMode::TableBuilt, false, "CH4"},
                    SubstanceCase{"KeptByTheCaller", ViewMode::Viewing, true, "CH4"}),
    test::CaseName());

// Counts redraw requests, so that a test can tell exactly one from none or several.
class CountingHooks : public Hooks {
  public:
    void RedrawView(WorkState&) override { ++redraws; }
    int redraws = 0;
};

// One triangle at 100..159 and, as if loaded from the file, marks elsewhere.
std::unique_ptr<WorkState> StateWithFileMarks(const ProgramFolder& folder, MarkingMethod method,
                                              CountingHooks& hooks) {
    auto state = FlatState(400);
    // 30 steps of 10 give a height of 300 units, above the 210 that detection needs; the second
    // triangle reaches only 5.
    Triangle(*state, 100, 30, 10);
    Triangle(*state, 250, 5, 1);  // too small for detection
    state->params.markingMethod = method;
    state->peaks.markCount = 2;
    // The kinds 'B' and 'E' differ from the 'M' that detection gives this signal, so stored marks
    // can be told from new ones.
    Mark(*state, 1, 20, 40, 'B');
    Mark(*state, 2, 249, 260, 'E');
    // The state holds only the address, so the caller declares the hooks before the state and they
    // outlive it.
    state->hooks = &hooks;
    test::WithEmptyCalibration(*state, folder);
    return state;
}

TEST(ProcessingPipeline, FileMethodKeepsTheFileMarks) {
    CountingHooks hooks;
    const ProgramFolder folder;
    auto state = StateWithFileMarks(folder, MarkingMethod::File, hooks);
    ScriptedPrompts prompts;
    ProcessingPipeline(*state, prompts);
    const PeakTable& t = state->peaks;
    // The large triangle at 100 stays unmarked, which shows that detection did not run.
    ASSERT_EQ(t.markCount, 2);
    EXPECT_EQ(t[1].start, 20);
    EXPECT_EQ(t[2].end, 260);
    // Kinds stay as stored; only the levels and apexes are recomputed.
    EXPECT_EQ(t[1].kind, 'B');
    EXPECT_EQ(t[2].kind, 'E');
    EXPECT_EQ(t[2].apex, 255);
    EXPECT_EQ(t[2].extremum, 5);
    EXPECT_EQ(t[2].substance, "?");
    EXPECT_EQ(hooks.redraws, 1);
    EXPECT_TRUE(prompts.said.empty());
}

TEST(ProcessingPipeline, DetectsWhenTheMethodIsAutoOrThereAreNoMarks) {
    for (bool fileWithoutMarks : {false, true}) {
        CountingHooks hooks;
        const ProgramFolder folder;
        auto state = StateWithFileMarks(
            folder, fileWithoutMarks ? MarkingMethod::File : MarkingMethod::Auto, hooks);
        // Only the count is cleared; entry 1 still holds 20..40 and 'B', so the values checked
        // below must have been written by detection.
        if (fileWithoutMarks) state->peaks.markCount = 0;
        ScriptedPrompts prompts;
        ProcessingPipeline(*state, prompts);
        const PeakTable& t = state->peaks;
        ASSERT_EQ(t.markCount, 1) << fileWithoutMarks;
        EXPECT_EQ(t[1].start, 99);
        EXPECT_EQ(t[1].end, 159);
        EXPECT_EQ(t[1].kind, 'M');
        // The extremum step has replaced the detection's levels.
        EXPECT_EQ(t[1].startLevel, 0);
        // The mark ends at 159, one point before the triangle's foot at 160, where the signal is
        // still one step of 10 high.
        EXPECT_EQ(t[1].endLevel, 10);
        EXPECT_EQ(t[1].apex, 130);
        EXPECT_EQ(hooks.redraws, 1);
    }
}

TEST(ProcessingPipeline, DoesNothingWithoutAChromatogram) {
    CountingHooks hooks;
    const ProgramFolder folder;
    auto state = StateWithFileMarks(folder, MarkingMethod::Auto, hooks);
    // Signal, marks and hooks are all in place, so this flag alone has to stop the pipeline.
    state->chromatogramLoaded = false;
    // In the Viewing mode an extremum step would turn this name into "?", so its survival shows
    // that the step was not reached.
    state->peaks[1].substance = "CH4";
    ScriptedPrompts prompts;
    ProcessingPipeline(*state, prompts);
    EXPECT_EQ(state->peaks.markCount, 2);
    EXPECT_EQ(state->peaks[1].start, 20);
    EXPECT_EQ(state->peaks[1].substance, "CH4");
    EXPECT_EQ(hooks.redraws, 0);
}

}  // namespace
}  // namespace ks
