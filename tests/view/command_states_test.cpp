/*
 * Sets up a WorkState for each situation and checks what the command and status-line functions
 * derive from it. CommandStatesOf combines the view mode, whether a chromatogram is loaded,
 * whether the edit panel is shown and the edit history into three flags per command. ViewModeText
 * and ArmedCommandText turn the mode and the armed flags into Windows-1251 text. The tables list
 * inputs beside expected results, and the loops build a new state for each entry, so no case
 * depends on another.
 */
#include "view/command_states.h"

#include <gtest/gtest.h>

#include "core/cp1251.h"

#include <memory>
#include <vector>

namespace ks {
namespace {

using C = CommandId;

struct Expect {
    CommandId id;
    // The three flags are independent. In viewing, EnterGroups is enabled and its key works
    // although it isn't visible; with nothing opened, Overlay is enabled but neither visible nor
    // reachable by key.
    bool enabled, visible, key;
};

// Walks through the modes and checks the commands whose state changes with them. A key can be off
// while its command stays enabled: PeakTable has its key in viewing but loses it in marking
// correction.
TEST(CommandStates, FollowTheWorkState) {
    struct Case {
        const char* name;
        ViewMode mode;
        // Kept apart from the mode because a failed opening leaves the mode at viewing with
        // nothing loaded. InvertFile and EditMarking are then disabled and Overlay is hidden, but
        // the keys of EditMarking and Overlay stay active.
        bool loaded;
        // Decides visibility in group editing: DeletePeak is visible with the panel and hidden
        // without it, while staying enabled in both cases.
        bool editControls;  // the edit panel has been brought up
        // Enables Undo, independently of the panel: group editing entered without it still offers
        // Undo when an edit was recorded.
        bool history;       // an edit is in the history
        // Lists only the commands that matter for the case. A command left out is not checked, so
        // a new command needs its own entries here.
        std::vector<Expect> expect;
    } cases[] = {
        {"nothing opened",
         ViewMode::NoChromatogram,
         false,
         false,
         false,
         {{C::Open, true, true, false},
          {C::InvertFile, false, true, false},
          {C::EditComment, false, true, false},
          {C::DosWin, false, true, false},
          {C::EditMarking, false, true, false},
          {C::Tuning, false, true, false},
          {C::Overlay, true, false, false},
          {C::Subtract, true, false, false},
          {C::PeakModelling, true, false, false},
          {C::PeakTableEnter, false, true, false},
          {C::Passport, true, true, false},
          {C::Magnify, true, true, false},
          {C::CalibrationArchive, true, true, false},
          {C::CalibrationGraphs, false, true, false},
          {C::Escape, true, true, true}}},
        {"viewing",
         ViewMode::Viewing,
         true,
         false,
         false,
         {{C::InvertFile, true, true, false},
          {C::EditComment, true, true, false},
          {C::EditMarking, true, true, true},
          {C::Tuning, true, true, true},
          {C::Overlay, true, true, true},
          {C::Subtract, true, true, true},
          {C::PeakModelling, true, false, false},
          {C::PeakTable, true, true, true},
          {C::PeakTableEnter, true, true, false},
          {C::Invert, true, true, true},
          {C::Passport, true, true, true},
          {C::EnterGroups, true, false, true},
          {C::CalibrationArchive, true, true, false},
          {C::CalibrationGraphs, true, true, false},
          {C::DeletePeak, true, false, false},
          {C::DissolveGroup, true, true, false}}},
        {"opening failed after viewing",
         ViewMode::Viewing,
         false,
         false,
         false,
         {{C::InvertFile, false, true, false},
          {C::EditMarking, false, true, true},
          {C::Overlay, true, false, true},
          {C::PeakTableEnter, false, true, false}}},
        {"marking correction",
         ViewMode::MarkingCorrection,
         true,
         true,
         true,
         {{C::EditMarking, true, true, false},
          {C::Overlay, true, true, false},
          {C::PeakTable, true, true, false},
          {C::PeakTableEnter, true, true, false},
          {C::AlignReference, true, true, true},
          {C::DeletePeak, true, true, true},
          {C::InsertPeak, true, true, true},
          {C::CorrectBounds, true, true, true},
          {C::EnterGroups, true, true, true},
          {C::DissolveGroup, true, true, false},
          {C::Undo, true, true, false},
          {C::Redo, false, true, false}}},
        {"group editing",
         ViewMode::GroupEditing,
         true,
         true,
         false,
         {{C::AlignReference, true, false, false},
          {C::DeletePeak, true, true, false},
          {C::InsertPeak, true, true, false},
          {C::CorrectBounds, true, false, false},
          {C::EnterGroups, true, false, false},
          {C::DissolveGroup, true, true, true},
          {C::FormGroup, true, true, true},
          {C::Undo, false, true, false},
          {C::Magnify, true, true, true}}},
        {"group editing entered by G without the panel",
         ViewMode::GroupEditing,
         true,
         false,
         true,
         {{C::DeletePeak, true, false, false}, {C::Undo, true, true, false}}},
        {"table built",
         ViewMode::TableBuilt,
         true,
         false,
         false,
         {{C::InvertFile, true, true, false},
          {C::EditComment, false, true, false},
          {C::DosWin, false, true, false},
          {C::EditMarking, false, true, false},
          {C::Tuning, false, true, false},
          {C::Overlay, true, false, false},
          {C::Subtract, true, false, false},
          {C::PeakModelling, true, true, true},
          {C::PeakTable, true, true, false},
          {C::PeakTableEnter, false, true, false},
          {C::Invert, true, true, false},
          {C::Fragment, true, true, true},
          {C::SavePicture, true, true, true},
          {C::Undo, false, true, false}}},
    };
    for (const Case& c : cases) {
        // A new state for each case, so the history recorded for one can't enable Undo in the
        // next.
        auto s = std::make_unique<WorkState>();
        s->viewMode = c.mode;
        s->chromatogramLoaded = c.loaded;
        s->markingEdit.controlsShown = c.editControls;
        // One recorded snapshot is enough to enable Undo, and its contents don't matter. Redo
        // stays disabled because nothing has been undone yet.
        if (c.history) s->markingEdit.history.Record(MarkingSnapshot{});
        const CommandStates states = CommandStatesOf(*s);
        for (const Expect& e : c.expect) {
            // The states are indexed by command id, so the order of the expectations is free.
            const CommandState& got = states[e.id];
            // Converted to a number for the failure message, which names the case and the command,
            // since one loop covers them all.
            const int id = static_cast<int>(e.id);
            EXPECT_EQ(got.enabled, e.enabled) << c.name << ", command " << id;
            EXPECT_EQ(got.visible, e.visible) << c.name << ", command " << id;
            EXPECT_EQ(got.keyActive, e.key) << c.name << ", command " << id;
        }
    }
}

TEST(CommandStates, MenusStayEnabledInEveryMode) {
    // The menus and the window's windows open whatever the view shows.
    for (ViewMode mode : {ViewMode::NoChromatogram, ViewMode::Viewing, ViewMode::MarkingCorrection,
                          ViewMode::GroupEditing, ViewMode::TableBuilt}) {
        auto s = std::make_unique<WorkState>();
        s->viewMode = mode;
        // Loaded in every mode except the one with nothing opened, which keeps each pair of mode
        // and flag consistent.
        s->chromatogramLoaded = mode != ViewMode::NoChromatogram;
        const CommandStates states = CommandStatesOf(*s);
        // The whole state is compared: enabled, visible and without an active key, for these
        // commands in each of the five modes. Making one of them depend on the mode, or giving it
        // a key here, fails the test.
        for (CommandId id : {C::Open, C::Parameters, C::Pictures, C::Databases, C::PrinterSettings,
                             C::PictureFormats, C::PrinterPanel, C::PrintImage})
            EXPECT_EQ(states[id], (CommandState{true, true, false}))
                << static_cast<int>(mode) << ", command " << static_cast<int>(id);
    }
}

// The mode text and the armed text come from separate parts of the state and are checked
// separately.
TEST(CommandStates, StatusLineNamesTheModeAndTheArmedRectangle) {
    struct Case {
        const char* name;
        ViewMode mode;
        // Arming doesn't depend on the mode: the fragment is named over a built table just as in
        // viewing. At most one of the two is set in a case, and with neither the armed text is
        // empty.
        bool fragmentArmed, tuningArmed;
        // Empty when nothing is opened, so the status line then names no mode.
        const char* modeText;  // UTF-8
        const char* armedText;
    } cases[] = {
        {"nothing opened", ViewMode::NoChromatogram, false, false, "", ""},
        {"viewing", ViewMode::Viewing, false, false, "Просмотр", ""},
        {"fragment armed", ViewMode::Viewing, true, false, "Просмотр",
         "Прямоугольный фрагмент (F)"},
        {"tuning armed", ViewMode::Viewing, false, true, "Просмотр", "Настройка (W)"},
        {"marking correction", ViewMode::MarkingCorrection, false, false, "Исправление разметки",
         ""},
        {"group editing", ViewMode::GroupEditing, false, false, "Группы пиков", ""},
        {"table built, fragment armed", ViewMode::TableBuilt, true, false, "Таблица пиков",
         "Прямоугольный фрагмент (F)"},
    };
    for (const Case& c : cases) {
        auto s = std::make_unique<WorkState>();
        s->viewMode = c.mode;
        s->chromatogramLoaded = c.mode != ViewMode::NoChromatogram;
        s->view.fragmentArmed = c.fragmentArmed;
        s->view.tuningArmed = c.tuningArmed;
        // The expected literals are UTF-8 and the functions return Windows-1251, so they are
        // converted before comparing. An empty literal stays empty.
        EXPECT_EQ(ViewModeText(*s), Cp1251(c.modeText)) << c.name;
        EXPECT_EQ(ArmedCommandText(*s), Cp1251(c.armedText)) << c.name;
    }
}

}  // namespace
}  // namespace ks
