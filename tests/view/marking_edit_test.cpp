#include "view/marking_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/cp1251.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "core/prompts.h"
#include "marking/archive_marking.h"
#include "marking/signal_fixture.h"
#include "marking/marking_archive.h"
#include "view/view_geometry.h"

namespace ks {
namespace {

using test::Kinds;

struct CountingHooks : Hooks {
    int redraws = 0;
    void RedrawView(WorkState&) override { ++redraws; }
};

// Boundaries of peaks 1..markCount as "start-end start-end ...".
std::string Bounds(const PeakTable& t) {
    std::string out;
    for (int i = 1; i <= t.markCount; ++i) {
        if (i > 1) out += ' ';
        out += std::to_string(t[i].start) + "-" + std::to_string(t[i].end);
    }
    return out;
}

// A loaded chromatogram of 2000 flat points with an empty calibration, in
// MarkingCorrection.
class MarkingEdit : public testing::Test {
  protected:
    void SetUp() override {
        s_ = test::FlatState(2000);
        test::WithEmptyCalibration(*s_, folder_);
        s_->hooks = &hooks_;
        MarkingEditToggle(*s_);
        ASSERT_EQ(s_->viewMode, ViewMode::MarkingCorrection);
    }

    // Peaks from (start, end) pairs, kinds given or all 'M'.
    void Mark(const std::vector<std::pair<int, int>>& bounds, const std::string& kinds = "") {
        PeakTable& t = s_->peaks;
        t.markCount = static_cast<int>(bounds.size());
        for (int i = 1; i <= t.markCount; ++i) {
            t[i].start = static_cast<std::uint16_t>(bounds[i - 1].first);
            t[i].end = static_cast<std::uint16_t>(bounds[i - 1].second);
            t[i].kind = kinds.empty() ? 'M' : kinds[i - 1];
            t[i].apex =
                static_cast<std::uint16_t>((bounds[i - 1].first + bounds[i - 1].second) / 2);
        }
    }

    // A command followed by clicks; the prompt after each step.
    std::vector<std::string> Run(EditCommand command, std::initializer_list<long long> clicks) {
        std::vector<std::string> seen;
        MarkingEditCommand(*s_, command, prompts_);
        seen.push_back(Prompt());
        for (long long c : clicks) {
            EXPECT_TRUE(MarkingEditClick(*s_, EditClick::At(c), prompts_));
            seen.push_back(Prompt());
        }
        return seen;
    }

    std::string Prompt() const { return Utf8(MarkingEditPrompt(*s_)); }

    ProgramFolder folder_{"ks600_marking_edit"};
    std::unique_ptr<WorkState> s_;
    ScriptedPrompts prompts_;
    CountingHooks hooks_;
};

TEST_F(MarkingEdit, PeakChoiceRules) {
    Mark({{100, 200}, {180, 300}, {400, 500}});
    struct Case {
        long long c;
        int nearest, containing, place;
    } cases[] = {
        {0, 1, 0, 1},   {140, 1, 1, 1},  // 40 from both starts: the first wins
        {170, 2, 1, 1}, {190, 2, 2, 1},  // inside two peaks: the higher number
        {200, 2, 2, 1},                  // an end equal to the click is not before it
        {201, 2, 2, 2}, {350, 3, 0, 3},  // between peaks: none contains it
        {500, 3, 3, 3}, {9000, 3, 0, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NearestStartPeak(s_->peaks, c.c), c.nearest) << c.c;
        EXPECT_EQ(ContainingPeak(s_->peaks, c.c), c.containing) << c.c;
        EXPECT_EQ(InsertionPlace(s_->peaks, c.c), c.place) << c.c;
    }
    s_->peaks.markCount = 0;
    EXPECT_EQ(NearestStartPeak(s_->peaks, 100), 0);
    EXPECT_EQ(ContainingPeak(s_->peaks, 100), 0);
    EXPECT_EQ(InsertionPlace(s_->peaks, 100), 1);
}

// Clicked columns through the view's geometry: f = 5 Hz, w = 2, a window of
// 3..83 s over 400 columns gives 0.5 points per pixel; the first visible point
// is rnd(7.5) = 8 while the alignment counts from 3 x 5 / 2 = 7.5 truncated.
TEST_F(MarkingEdit, ClickedColumnBecomesAPoint) {
    s_->samplingFrequency = 5;
    s_->decimationWidth = 2;
    s_->view.plotFrame = {9, 16, 409, 300};
    s_->view.windowStart = 3;
    s_->view.windowEnd = 83;
    struct Case {
        int x;
        long long point, alignPoint;
    } cases[] = {{9, 8, 7}, {12, 10, 9}, {13, 10, 9}, {14, 10, 9}, {15, 11, 10}, {409, 208, 207}};
    for (const auto& c : cases) {
        RulerMoveTo(*s_, c.x);
        const EditClick click = EditClickAtRuler(*s_);
        EXPECT_EQ(click.point, c.point) << c.x;
        EXPECT_EQ(click.alignPoint, c.alignPoint) << c.x;
    }
}

TEST_F(MarkingEdit, ModesSetHelpControlsAndPrompt) {
    MarkingEditControls c = MarkingEditControlsOf(*s_);
    EXPECT_EQ(s_->helpContext, 14);
    EXPECT_TRUE(c.panelVisible && c.promptVisible && c.referenceButton && c.correctButton &&
                c.groupsButton && c.deleteButton && c.insertButton);
    EXPECT_EQ(Prompt(), "Исправление разметки");

    MarkingEditEnterGroups(*s_);
    c = MarkingEditControlsOf(*s_);
    EXPECT_EQ(s_->viewMode, ViewMode::GroupEditing);
    EXPECT_EQ(s_->helpContext, 15);
    EXPECT_TRUE(c.panelVisible && c.promptVisible && c.deleteButton && c.insertButton);
    EXPECT_FALSE(c.referenceButton || c.correctButton || c.groupsButton);
    EXPECT_EQ(Prompt(), "Группы пиков");

    MarkingEditToggle(*s_);  // K from GroupEditing
    EXPECT_EQ(s_->viewMode, ViewMode::Viewing);
    EXPECT_EQ(s_->helpContext, 12);
    EXPECT_FALSE(MarkingEditControlsOf(*s_).panelVisible);
    EXPECT_EQ(Prompt(), "");

    // G straight from Viewing: the commands are given by keys only.
    MarkingEditEnterGroups(*s_);
    EXPECT_EQ(s_->viewMode, ViewMode::GroupEditing);
    EXPECT_FALSE(MarkingEditControlsOf(*s_).panelVisible);
    EXPECT_FALSE(MarkingEditControlsOf(*s_).promptVisible);
    MarkingEditLeave(*s_);  // Esc
    EXPECT_EQ(s_->viewMode, ViewMode::Viewing);

    s_->viewMode = ViewMode::TableBuilt;
    MarkingEditToggle(*s_);
    MarkingEditEnterGroups(*s_);
    EXPECT_EQ(s_->viewMode, ViewMode::TableBuilt);
    EXPECT_FALSE(MarkingEditCommand(*s_, EditCommand::Delete, prompts_));
    EXPECT_FALSE(MarkingEditClick(*s_, EditClick::At(10), prompts_));
}

TEST_F(MarkingEdit, PromptsAtEachStage) {
    Mark({{100, 150}, {300, 350}});
    s_->params.criterion = IdentCriterion::RelativeTime;
    using V = std::vector<std::string>;
    EXPECT_EQ(Run(EditCommand::Delete, {}), V{"Укажите пик"});
    EXPECT_EQ(Run(EditCommand::Insert, {200, 210, 220}),
              (V{"Укажите место", "Левая граница", "Правая граница", "Исправление разметки"}));
    EXPECT_EQ(Run(EditCommand::Correct, {100, 90, 160}),
              (V{"Укажите пик", "Левая граница", "Правая граница", "Исправление разметки"}));
    EXPECT_EQ(Run(EditCommand::Reference, {}), V{"Укажите опорный пик"});
    MarkingEditEnterGroups(*s_);
    EXPECT_EQ(Run(EditCommand::Delete, {}), V{"Укажите первый пик"});
    EXPECT_EQ(Run(EditCommand::Insert, {120, 320}),
              (V{"Укажите первый пик", "Укажите последний пик", "Группы пиков"}));
    // A and C are not group commands: what waits stays.
    MarkingEditCommand(*s_, EditCommand::Delete, prompts_);
    EXPECT_FALSE(MarkingEditCommand(*s_, EditCommand::Correct, prompts_));
    EXPECT_FALSE(MarkingEditCommand(*s_, EditCommand::Reference, prompts_));
    EXPECT_EQ(Prompt(), "Укажите первый пик");
}

TEST_F(MarkingEdit, DeleteTheOnlyPeakAndUndoIt) {
    Mark({{100, 150}});
    const int redraws = hooks_.redraws;
    Run(EditCommand::Delete, {700});
    EXPECT_EQ(s_->peaks.markCount, 0);
    EXPECT_EQ(hooks_.redraws, redraws + 1);
    EXPECT_EQ(Prompt(), "Исправление разметки");

    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "100-150");
    ASSERT_TRUE(MarkingEditRedo(*s_, prompts_));
    EXPECT_EQ(s_->peaks.markCount, 0);
    EXPECT_FALSE(MarkingEditCanRedo(*s_));

    // With no peaks the command changes nothing and adds nothing to undo.
    Run(EditCommand::Delete, {100});
    EXPECT_EQ(s_->peaks.markCount, 0);
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "100-150");
    EXPECT_FALSE(MarkingEditCanUndo(*s_));
}

TEST_F(MarkingEdit, DeleteRenumbersTheLaterPeaks) {
    // Kinds as an archive may give them, which regrouping would not.
    Mark({{100, 150}, {300, 350}, {500, 550}}, "BEM");
    Run(EditCommand::Delete, {320});
    EXPECT_EQ(Bounds(s_->peaks), "100-150 500-550");
    EXPECT_EQ(Kinds(s_->peaks), "MM");
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Kinds(s_->peaks), "BEM");  // restored exactly, not regrouped
}

TEST_F(MarkingEdit, InsertPlacesAndBoundaries) {
    struct Case {
        long long place, left, right;
        const char* expected;
    } cases[] = {
        {50, 200, 300, "200-300 500-600 800-900"},  // before the first: renumbered
        {700, 650, 700, "500-600 650-700 800-900"},
        {700, 300, 250, "500-600 300-302 800-900"},      // right left of left: two points wide
        {950, 1999, 1000, "500-600 800-900 1999-2000"},  // kept inside the signal
        {950, 5000, 6000, "500-600 800-900 1999-2000"},
    };
    for (const auto& c : cases) {
        Mark({{500, 600}, {800, 900}});
        Run(EditCommand::Insert, {c.place, c.left, c.right});
        EXPECT_EQ(Bounds(s_->peaks), c.expected) << c.place << " " << c.left << " " << c.right;
        ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
        EXPECT_EQ(Bounds(s_->peaks), "500-600 800-900");
        ASSERT_TRUE(MarkingEditRedo(*s_, prompts_));
        EXPECT_EQ(Bounds(s_->peaks), c.expected);
    }
}

TEST_F(MarkingEdit, InsertIntoAFullMarkingChangesNothing) {
    std::vector<std::pair<int, int>> bounds;
    for (int i = 1; i <= kMaxPeaks; ++i) bounds.push_back({i * 7, i * 7 + 3});
    Mark(bounds);
    Run(EditCommand::Insert, {1, 1900, 1950});
    EXPECT_EQ(s_->peaks.markCount, kMaxPeaks);
    EXPECT_EQ(s_->peaks[1].start, 7);
    EXPECT_FALSE(MarkingEditCanUndo(*s_));
}

TEST_F(MarkingEdit, AbandonedInsertionLeavesTheMarking) {
    const std::vector<std::function<void()>> interruptions = {
        [&] { MarkingEditLeave(*s_); },                                   // Esc
        [&] { MarkingEditToggle(*s_); },                                  // K
        [&] { MarkingEditCommand(*s_, EditCommand::Delete, prompts_); },  // another command
        [&] { MarkingEditEnterGroups(*s_); },                             // G
    };
    for (const auto& interrupt : interruptions) {
        if (s_->viewMode != ViewMode::MarkingCorrection) {
            s_->viewMode = ViewMode::Viewing;
            MarkingEditToggle(*s_);
        }
        Mark({{500, 600}, {800, 900}});
        Run(EditCommand::Insert, {50, 200});
        interrupt();
        EXPECT_EQ(Bounds(s_->peaks), "500-600 800-900");
        EXPECT_NE(Prompt(), "Правая граница");
        EXPECT_FALSE(MarkingEditCanUndo(*s_));
        // A click now starts nothing.
        if (s_->markingEdit.pending == PendingEdit::None) {
            EXPECT_FALSE(MarkingEditClick(*s_, EditClick::At(300), prompts_));
        }
    }
}

TEST_F(MarkingEdit, CorrectTwoTouchingPeaksIntoAGroup) {
    test::Triangle(*s_, 101, 20, 10);  // 100..141, apex 121
    test::Triangle(*s_, 201, 70, 5);   // 200..341, apex 271
    Mark({{100, 141}, {200, 341}});
    Run(EditCommand::Correct, {290, 142, 341});
    EXPECT_EQ(Bounds(s_->peaks), "100-141 142-341");
    EXPECT_EQ(Kinds(s_->peaks), "BE");
    EXPECT_EQ(s_->peaks[2].apex, 271);  // the extremum step followed the new boundaries
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "100-141 200-341");
    EXPECT_EQ(Kinds(s_->peaks), "MM");
    ASSERT_TRUE(MarkingEditRedo(*s_, prompts_));
    EXPECT_EQ(Kinds(s_->peaks), "BE");
}

TEST_F(MarkingEdit, CorrectWithReversedBoundariesAndWithoutPeaks) {
    Mark({{100, 150}, {300, 350}});
    Run(EditCommand::Correct, {310, 400, 320});
    EXPECT_EQ(Bounds(s_->peaks), "100-150 400-402");
    s_->peaks.markCount = 0;
    EXPECT_EQ(Run(EditCommand::Correct, {310}),
              (std::vector<std::string>{"Укажите пик", "Исправление разметки"}));
}

// Seven separate peaks; in GroupEditing the hand-made kinds survive the
// finish step that MarkingCorrection would regroup.
class GroupEdit : public MarkingEdit {
  protected:
    void SetUp() override {
        MarkingEdit::SetUp();
        std::vector<std::pair<int, int>> bounds;
        for (int j = 1; j <= 7; ++j) bounds.push_back({100 * j, 100 * j + 50});
        Mark(bounds);
        MarkingEditEnterGroups(*s_);
    }
};

TEST_F(GroupEdit, FormThenDissolve) {
    Run(EditCommand::Insert, {320, 625});
    EXPECT_EQ(Kinds(s_->peaks), "MMBGGEM");
    EXPECT_EQ(Bounds(s_->peaks).substr(0, 7), "100-150");

    struct Case {
        const char* kinds;
        long long click;
        const char* expected;
    } cases[] = {
        {"MMBGGEM", 310, "MMMMMMM"},  // from the first peak: the whole group, nothing beyond
        {"MMBGGEM", 510, "MMBGMMM"},  // from a middle peak: it and the rest
        {"MMBGGEM", 610, "MMBGGMM"},  // the last peak alone
        {"MMBGGEM", 170, "MMBGGEM"},  // outside every peak: nothing
        {"MMBGGEM", 210, "MMMMMMM"},  // a single peak before the group: on through it
        {"MBMBGEM", 210, "MMMMMMM"},  // a first peak left without its last: on to the next 'E'
        {"MMBGGMM", 410, "MMBMMMM"},  // a group left open: to the last peak
    };
    for (const auto& c : cases) {
        for (int j = 1; j <= 7; ++j) s_->peaks[j].kind = c.kinds[j - 1];
        s_->markingEdit.history.Clear();
        Run(EditCommand::Delete, {c.click});
        EXPECT_EQ(Kinds(s_->peaks), c.expected) << c.kinds << " " << c.click;
        const bool changed = std::string(c.expected) != c.kinds;
        EXPECT_EQ(MarkingEditUndo(*s_, prompts_), changed) << c.click;
        EXPECT_EQ(Kinds(s_->peaks), c.kinds) << c.click;
    }
}

TEST_F(GroupEdit, FormWithoutAValidLastPeakKeepsTheFirst) {
    struct Case {
        long long first, last;
        const char* expected;
    } cases[] = {
        {520, 320, "MMMMBMM"},  // last before first
        {520, 550, "MMMMBMM"},  // the same peak
        {520, 570, "MMMMBMM"},  // between peaks
        {570, 320, "MMMMMMM"},  // no first peak: nothing, finished at once
    };
    for (const auto& c : cases) {
        for (int j = 1; j <= 7; ++j) s_->peaks[j].kind = 'M';
        const auto seen = Run(EditCommand::Insert, {c.first});
        if (seen.back() == "Укажите последний пик")
            MarkingEditClick(*s_, EditClick::At(c.last), prompts_);
        EXPECT_EQ(Kinds(s_->peaks), c.expected) << c.first << " " << c.last;
        EXPECT_EQ(Prompt(), "Группы пиков");
    }
}

TEST_F(GroupEdit, FormingCutShortIsOneStepOfTheHistory) {
    Run(EditCommand::Insert, {320});
    MarkingEditLeave(*s_);  // leaving clears the history as well
    EXPECT_EQ(Kinds(s_->peaks), "MMBMMMM");
    s_->viewMode = ViewMode::MarkingCorrection;
    MarkingEditEnterGroups(*s_);
    Run(EditCommand::Insert, {220});
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));  // abandons, then undoes the 'B'
    EXPECT_EQ(Kinds(s_->peaks), "MMBMMMM");
}

// Reference alignment: peaks with apexes 500, 1000, 1500 and the real
// reference maximum at point 1100.
class Alignment : public MarkingEdit {
  protected:
    void SetUp() override {
        MarkingEdit::SetUp();
        s_->params.criterion = IdentCriterion::RelativeTime;
        s_->params.referencePeak = 2;
        Mark({{400, 600}, {900, 1000}, {1400, 1600}});
        s_->peaks[2].apex = 1000;
        s_->workSignal[1100] = 900;
        s_->workSignal[1000] = 800;
    }
};

TEST_F(Alignment, StretchesBoundariesAndApexes) {
    ASSERT_TRUE(AlignMarkingOnReference(*s_, 1090));
    EXPECT_EQ(Bounds(s_->peaks), "440-660 990-1100 1540-1760");
    EXPECT_EQ(s_->peaks[1].apex, 550);
    EXPECT_EQ(s_->peaks[2].apex, 1100);
    EXPECT_EQ(s_->peaks[3].apex, 1650);
    EXPECT_EQ(s_->peaks[2].endLevel, 900);
}

TEST_F(Alignment, ByTheCommandWithUndo) {
    const auto seen = Run(EditCommand::Reference, {1090});
    EXPECT_EQ(seen.front(), "Укажите опорный пик");
    EXPECT_EQ(seen.back(), "Исправление разметки");
    EXPECT_EQ(Bounds(s_->peaks), "440-660 990-1100 1540-1760");
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "400-600 900-1000 1400-1600");
    ASSERT_TRUE(MarkingEditRedo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "440-660 990-1100 1540-1760");
}

TEST_F(Alignment, OnlyWithTheRelativeCriterion) {
    s_->params.criterion = IdentCriterion::AbsoluteTime;
    EXPECT_FALSE(MarkingEditCommand(*s_, EditCommand::Reference, prompts_));
    EXPECT_EQ(Prompt(), "Исправление разметки");
    EXPECT_FALSE(MarkingEditClick(*s_, EditClick::At(1090), prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "400-600 900-1000 1400-1600");
}

// The search reaches a quarter of the way to the neighbouring apexes, one
// point at the ends of the marking.
TEST_F(Alignment, SearchReach) {
    struct Case {
        int reference;
        long long click;
        int expectedApex;  // of the reference peak after alignment
    } cases[] = {
        {2, 1038, 1100},                   // (1000 - 750) / 4 = 62 points right
        {2, 1037, 1099}, {2, 1250, 1100},  // (750 - 150) / 4 = 150 points left
        {2, 1251, 1110}, {1, 1101, 1100},  // first peak: one point left
        {1, 1102, 1110}, {3, 1099, 1100},  // last peak: one point right
        {3, 1098, 1099},
    };
    for (const auto& c : cases) {
        Mark({{100, 200}, {700, 800}, {990, 1010}});
        s_->peaks[1].apex = 150;
        s_->peaks[2].apex = 750;
        s_->peaks[3].apex = 1000;
        s_->params.referencePeak = c.reference;
        for (int p = 1000; p <= 1300; ++p)
            s_->workSignal[p] = static_cast<std::int16_t>(p == 1100 ? 900 : 0);
        // A low rise around the maximum: the highest of it wins where 1100 is out.
        for (int p = 1090; p <= 1110; ++p)
            if (p != 1100) s_->workSignal[p] = static_cast<std::int16_t>(p - 1000);
        ASSERT_TRUE(AlignMarkingOnReference(*s_, c.click)) << c.reference << " " << c.click;
        EXPECT_EQ(s_->peaks[c.reference].apex, c.expectedApex) << c.reference << " " << c.click;
    }
}

TEST_F(Alignment, RefusedOrLimitedSafely) {
    struct Case {
        int reference;
        int pointCount;
        std::uint16_t apex1, apex2, apex3;
        bool done;
        const char* expected;
    } cases[] = {
        {0, 2000, 500, 1000, 1500, false, "400-600 900-1000 1400-1600"},
        {4, 2000, 500, 1000, 1500, false, "400-600 900-1000 1400-1600"},
        {2, 2000, 500, 0, 1500, false, "400-600 900-1000 1400-1600"},  // no factor from apex 0
        {2, 2000, 1500, 1000, 500, false,
         "400-600 900-1000 1400-1600"},  // out of order: empty range
        {2, 1700, 500, 1000, 1500, true,
         "440-660 990-1100 1540-1700"},                        // end limited to the signal
        {2, 1540, 500, 1000, 1500, true, "440-660 990-1100"},  // starts at the end: dropped
    };
    for (const auto& c : cases) {
        Mark({{400, 600}, {900, 1000}, {1400, 1600}});
        s_->peaks[1].apex = c.apex1;
        s_->peaks[2].apex = c.apex2;
        s_->peaks[3].apex = c.apex3;
        s_->params.referencePeak = c.reference;
        s_->pointCount = c.pointCount;
        EXPECT_EQ(AlignMarkingOnReference(*s_, 1090), c.done) << c.reference << " " << c.pointCount;
        EXPECT_EQ(Bounds(s_->peaks), c.expected) << c.reference << " " << c.pointCount;
    }
}

// "Комбин": the command starts from the archived marking, and the click
// ends in the combined marking of detection and archive.
TEST_F(MarkingEdit, CombinedMethodAlignsFromTheArchive) {
    s_->params.markingMethod = MarkingMethod::Combined;
    s_->params.criterion = IdentCriterion::RelativeTime;
    s_->params.referencePeak = 1;
    test::Triangle(*s_, 301, 20, 20);  // detected as 300..340, apex 321
    test::Triangle(*s_, 801, 20, 20);  // 800..840, apex 821
    Mark({{300, 340}, {800, 840}});
    StoreMarkingArchive(*s_);
    Mark({{310, 330}});  // the marking on the screen differs from the archive
    auto archived = std::make_unique<WorkState>(*s_);
    ASSERT_TRUE(ArchiveMarking(*archived));
    const std::string archivedBounds = Bounds(archived->peaks);
    ASSERT_EQ(archived->peaks.markCount, 2);

    ASSERT_TRUE(MarkingEditCommand(*s_, EditCommand::Reference, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), archivedBounds);
    EXPECT_EQ(s_->peaks[1].apex, archived->peaks[1].apex);  // the archive's, no extremum step
    ASSERT_TRUE(MarkingEditClick(*s_, EditClick::At(321), prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "300-340 800-840");
    EXPECT_EQ(Kinds(s_->peaks), "MM");
    EXPECT_EQ(Prompt(), "Исправление разметки");
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "310-330");

    // The click stored the aligned marking in the archive before combining:
    // apex 320 of the archive onto 321, factor 321 / 320 (802.5 rounds to
    // even). Abandoned after the reread, that marking stays, as one step.
    ASSERT_TRUE(MarkingEditCommand(*s_, EditCommand::Reference, prompts_));
    MarkingEditCommand(*s_, EditCommand::Delete, prompts_);
    EXPECT_EQ(Bounds(s_->peaks), "301-341 802-843");
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "310-330");
}

// A failing identification reports the file error after the marking has
// changed; the edit can still be undone and nothing waits for a click.
TEST_F(MarkingEdit, IdentificationFailureKeepsTheEdit) {
    Mark({{100, 150}, {300, 350}});
    std::filesystem::remove(s_->programFolder / "SPACE" / "empty.grd");
    MarkingEditCommand(*s_, EditCommand::Delete, prompts_);
    EXPECT_THROW(MarkingEditClick(*s_, EditClick::At(300), prompts_), IoError);
    EXPECT_EQ(Bounds(s_->peaks), "100-150");
    EXPECT_EQ(Prompt(), "Исправление разметки");
    EXPECT_TRUE(MarkingEditCanUndo(*s_));

    // An unreadable "pics": the combined method's reread fails and arms nothing.
    std::filesystem::create_directories(s_->programFolder / "SPACE" / "pics");
    s_->params.markingMethod = MarkingMethod::Combined;
    s_->params.criterion = IdentCriterion::RelativeTime;
    EXPECT_ANY_THROW(MarkingEditCommand(*s_, EditCommand::Reference, prompts_));
    EXPECT_EQ(Prompt(), "Исправление разметки");
}

TEST_F(MarkingEdit, HistoryOrderAndClearing) {
    Mark({{100, 150}, {300, 350}, {500, 550}});
    Run(EditCommand::Delete, {100});
    Run(EditCommand::Delete, {500});
    EXPECT_EQ(Bounds(s_->peaks), "300-350");
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "300-350 500-550");
    ASSERT_TRUE(MarkingEditUndo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "100-150 300-350 500-550");
    EXPECT_FALSE(MarkingEditUndo(*s_, prompts_));
    ASSERT_TRUE(MarkingEditRedo(*s_, prompts_));
    EXPECT_EQ(Bounds(s_->peaks), "300-350 500-550");
    // A new edit drops what could be redone.
    Run(EditCommand::Insert, {900, 900, 950});
    EXPECT_FALSE(MarkingEditCanRedo(*s_));
    EXPECT_TRUE(MarkingEditCanUndo(*s_));

    MarkingEditToggle(*s_);
    EXPECT_FALSE(MarkingEditUndo(*s_, prompts_));  // not in an editing mode
    MarkingEditToggle(*s_);
    EXPECT_FALSE(MarkingEditCanUndo(*s_));  // a new session starts empty
}

TEST_F(MarkingEdit, FinishClearsTheSecondFileAndRegroups) {
    Mark({{100, 150}, {151, 200}}, "MM");
    s_->secondFileLoaded = true;
    Run(EditCommand::Correct, {100, 100, 150});
    EXPECT_FALSE(s_->secondFileLoaded);
    EXPECT_EQ(Kinds(s_->peaks), "BE");
}

}  // namespace
}  // namespace ks
