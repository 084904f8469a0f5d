/*
 * Checks how a key becomes a command and what that command does to the state. One test looks keys
 * up against the command states of each mode, another turns typed characters into keys, and a
 * third walks the binding table to see that the view commands can be reached. The last test joins
 * these steps: KeyPress takes a key made from a character, and its result and the changed
 * WorkState are both examined, with the mode switched between presses on the same state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/hooks.h"
#include "view/key_map.h"
#include "view/view_geometry.h"

namespace ks {
namespace {

using A = CommandId;
// Default-constructed and so empty: the expected answer where a key gives no command.
constexpr std::optional<CommandId> kNone;

// The order is tied to the columns of Case::command below: index m picks both the mode and the
// expected command, so a mode added or moved here needs the same change in each row.
constexpr ViewMode kModes[] = {ViewMode::NoChromatogram, ViewMode::Viewing,
                               ViewMode::MarkingCorrection, ViewMode::GroupEditing,
                               ViewMode::TableBuilt};

// The command states of a chromatogram opened and in `mode` (none opened for
// NoChromatogram).
CommandStates StatesIn(ViewMode mode) {
    auto s = std::make_unique<WorkState>();
    s->viewMode = mode;
    s->chromatogramLoaded = mode != ViewMode::NoChromatogram;
    return CommandStatesOf(*s);
}

// Some keys change meaning with the mode: D gives DeletePeak in MarkingCorrection, DissolveGroup
// in GroupEditing and nothing elsewhere. Only Escape gives a command with no chromatogram open.
TEST(KeyMap, EveryKeyInEveryMode) {
    struct Case {
        ViewKey key;
        // NoChromatogram, Viewing, MarkingCorrection, GroupEditing, TableBuilt
        std::optional<CommandId> command[5];
    } cases[] = {
        {ViewKey::Escape, {A::Escape, A::Escape, A::Escape, A::Escape, A::Escape}},
        {ViewKey::T, {kNone, A::Passport, A::Passport, A::Passport, A::Passport}},
        {ViewKey::M,
         {kNone, A::OriginalScale, A::OriginalScale, A::OriginalScale, A::OriginalScale}},
        {ViewKey::O,
         {kNone, A::HorizontalOverview, A::HorizontalOverview, A::HorizontalOverview,
          A::HorizontalOverview}},
        {ViewKey::U,
         {kNone, A::TemperatureToggle, A::TemperatureToggle, A::TemperatureToggle,
          A::TemperatureToggle}},
        {ViewKey::F, {kNone, A::Fragment, A::Fragment, A::Fragment, A::Fragment}},
        {ViewKey::Z, {kNone, A::SavePicture, A::SavePicture, A::SavePicture, A::SavePicture}},
        {ViewKey::Up, {kNone, A::Magnify, A::Magnify, A::Magnify, A::Magnify}},
        {ViewKey::Down, {kNone, A::Reduce, A::Reduce, A::Reduce, A::Reduce}},
        {ViewKey::Left, {kNone, A::WindowLeft, A::WindowLeft, A::WindowLeft, A::WindowLeft}},
        {ViewKey::Right, {kNone, A::WindowRight, A::WindowRight, A::WindowRight, A::WindowRight}},
        {ViewKey::L, {kNone, kNone, kNone, kNone, A::PeakModelling}},
        {ViewKey::Enter, {kNone, A::PeakTable, kNone, kNone, kNone}},
        {ViewKey::W, {kNone, A::Tuning, kNone, kNone, kNone}},
        {ViewKey::Minus, {kNone, A::Invert, kNone, kNone, kNone}},
        {ViewKey::N, {kNone, A::Overlay, kNone, kNone, kNone}},
        {ViewKey::S, {kNone, A::Subtract, kNone, kNone, kNone}},
        {ViewKey::K, {kNone, A::EditMarking, kNone, kNone, kNone}},
        {ViewKey::A, {kNone, kNone, A::AlignReference, kNone, kNone}},
        {ViewKey::C, {kNone, kNone, A::CorrectBounds, kNone, kNone}},
        {ViewKey::D, {kNone, kNone, A::DeletePeak, A::DissolveGroup, kNone}},
        {ViewKey::I, {kNone, kNone, A::InsertPeak, A::FormGroup, kNone}},
        {ViewKey::G, {kNone, A::EnterGroups, A::EnterGroups, kNone, kNone}},
        {ViewKey::None, {kNone, kNone, kNone, kNone, kNone}},
    };
    CommandStates states[5];
    for (int m = 0; m < 5; ++m) states[m] = StatesIn(kModes[m]);
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong pair; the
    // message gives the key's number and the index into kModes.
    for (const auto& c : cases)
        for (int m = 0; m < 5; ++m)
            EXPECT_EQ(KeyCommandOf(c.key, states[m]), c.command[m])
                << "key " << static_cast<int>(c.key) << " mode " << m;
}

TEST(KeyMap, LettersInEitherCase) {
    struct Case {
        char c;
        ViewKey key;
    } cases[] = {
        {'w', ViewKey::W},         {'W', ViewKey::W},       {'k', ViewKey::K},
        {'Z', ViewKey::Z},         {'-', ViewKey::Minus},   {'\r', ViewKey::Enter},
        {'\x1b', ViewKey::Escape}, {'x', ViewKey::None},    {'B', ViewKey::None},
        {'+', ViewKey::None},      {'\xf6', ViewKey::None},  // Cyrillic "ц" in CP1251
    };
    // The cast prints a number instead of a raw character. Where char is signed, '\xf6' is
    // negative (246 - 256 = -10), so the lookup has to cope with values below zero.
    for (const auto& c : cases) EXPECT_EQ(ViewKeyOfChar(c.c), c.key) << static_cast<int>(c.c);
}

// Starts from the bindings and collects the view commands they lead to, whatever the mode, then
// requires each entry of ViewCommandTable to be among them.
TEST(KeyMap, EveryViewCommandHasOneKey) {
    std::set<ViewCommand> reached;
    for (const KeyBinding& b : KeyBindings())
        if (auto command = ViewCommandOf(b.command)) reached.insert(*command);
    for (const ViewCommandEntry& e : ViewCommandTable()) EXPECT_TRUE(reached.count(e.command));
    // Passport and PeakTable do have keys (T and Enter), but they are not view commands, so the
    // conversion must come back empty.
    EXPECT_FALSE(ViewCommandOf(CommandId::Passport).has_value());
    EXPECT_FALSE(ViewCommandOf(CommandId::PeakTable).has_value());
}

struct NoHooks : Hooks {};

TEST(KeyMap, KeysDriveTheViewCommandsOnlyWhereTheyAct) {
    // The window's road: key, action, command. "-" inverts while viewing,
    // after the table is built it does nothing.
    NoHooks hooks;
    // Declared after hooks, so it is destroyed first and its hooks pointer never outlives the
    // object.
    auto s = std::make_unique<WorkState>();
    ViewLayout(*s, PixelArea{91, 0, 732, 617});
    s->hooks = &hooks;
    // The signal is filled from index 1: two points, with opposite signs so that an inversion
    // shows on both.
    s->pointCount = 2;
    s->workSignal[1] = 10;
    s->workSignal[2] = -20;
    auto press = [&](char c) { return KeyPress(*s, ViewKeyOfChar(c)); };
    s->viewMode = ViewMode::TableBuilt;
    EXPECT_FALSE(press('-').command.has_value());
    EXPECT_EQ(s->workSignal[1], 10);
    EXPECT_EQ(press('w').outcome, ViewOutcome::None);
    EXPECT_FALSE(s->view.tuningArmed);
    EXPECT_EQ(press('f').outcome, ViewOutcome::Armed);
    EXPECT_TRUE(s->view.fragmentArmed);
    // Not a view command: the window carries it out.
    const KeyResult t = press('t');
    // The command is handed back while the outcome stays None, which tells the caller that it
    // still has to act.
    EXPECT_EQ(t.command, CommandId::Passport);
    EXPECT_EQ(t.outcome, ViewOutcome::None);

    s->viewMode = ViewMode::Viewing;
    EXPECT_EQ(press('-').outcome, ViewOutcome::Redrawn);
    EXPECT_EQ(s->workSignal[1], -10);
    EXPECT_EQ(s->workSignal[2], 20);
    // The fragment was armed by 'f' above and is still waiting here; arming the tuning must drop
    // it.
    press('W');
    EXPECT_TRUE(s->view.tuningArmed);
    EXPECT_FALSE(s->view.fragmentArmed);

    // No chromatogram: even a view command's key does nothing.
    s->viewMode = ViewMode::NoChromatogram;
    // A known starting value, so that a Magnify carried out by mistake would show.
    s->view.magnification = 1;
    EXPECT_FALSE(KeyPress(*s, ViewKey::Up).command.has_value());
    EXPECT_EQ(s->view.magnification, 1);
}

}  // namespace
}  // namespace ks
