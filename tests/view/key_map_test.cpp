#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/hooks.h"
#include "view/key_map.h"
#include "view/view_geometry.h"

namespace ks {
namespace {

using A = KeyAction;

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

TEST(KeyMap, EveryKeyInEveryMode) {
    struct Case {
        ViewKey key;
        // NoChromatogram, Viewing, MarkingCorrection, GroupEditing, TableBuilt
        KeyAction action[5];
    } cases[] = {
        {ViewKey::Escape, {A::Escape, A::Escape, A::Escape, A::Escape, A::Escape}},
        {ViewKey::T, {A::None, A::Passport, A::Passport, A::Passport, A::Passport}},
        {ViewKey::M,
         {A::None, A::OriginalScale, A::OriginalScale, A::OriginalScale, A::OriginalScale}},
        {ViewKey::O,
         {A::None, A::HorizontalOverview, A::HorizontalOverview, A::HorizontalOverview,
          A::HorizontalOverview}},
        {ViewKey::U,
         {A::None, A::TemperatureToggle, A::TemperatureToggle, A::TemperatureToggle,
          A::TemperatureToggle}},
        {ViewKey::F, {A::None, A::Fragment, A::Fragment, A::Fragment, A::Fragment}},
        {ViewKey::Z, {A::None, A::SavePicture, A::SavePicture, A::SavePicture, A::SavePicture}},
        {ViewKey::Up, {A::None, A::Magnify, A::Magnify, A::Magnify, A::Magnify}},
        {ViewKey::Down, {A::None, A::Reduce, A::Reduce, A::Reduce, A::Reduce}},
        {ViewKey::Left, {A::None, A::WindowLeft, A::WindowLeft, A::WindowLeft, A::WindowLeft}},
        {ViewKey::Right, {A::None, A::WindowRight, A::WindowRight, A::WindowRight, A::WindowRight}},
        {ViewKey::L, {A::None, A::None, A::None, A::None, A::PeakModelling}},
        {ViewKey::Enter, {A::None, A::BuildTable, A::None, A::None, A::None}},
        {ViewKey::W, {A::None, A::Tuning, A::None, A::None, A::None}},
        {ViewKey::Minus, {A::None, A::Invert, A::None, A::None, A::None}},
        {ViewKey::N, {A::None, A::Overlay, A::None, A::None, A::None}},
        {ViewKey::S, {A::None, A::Subtract, A::None, A::None, A::None}},
        {ViewKey::K, {A::None, A::EditMarking, A::None, A::None, A::None}},
        {ViewKey::A, {A::None, A::None, A::AlignReference, A::None, A::None}},
        {ViewKey::C, {A::None, A::None, A::CorrectBounds, A::None, A::None}},
        {ViewKey::D, {A::None, A::None, A::DeletePeak, A::DissolveGroup, A::None}},
        {ViewKey::I, {A::None, A::None, A::InsertPeak, A::FormGroup, A::None}},
        {ViewKey::G, {A::None, A::EnterGroups, A::EnterGroups, A::None, A::None}},
        {ViewKey::None, {A::None, A::None, A::None, A::None, A::None}},
    };
    CommandStates states[5];
    for (int m = 0; m < 5; ++m) states[m] = StatesIn(kModes[m]);
    for (const auto& c : cases)
        for (int m = 0; m < 5; ++m)
            EXPECT_EQ(KeyActionOf(c.key, states[m]), c.action[m])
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
    for (const auto& c : cases) EXPECT_EQ(ViewKeyOfChar(c.c), c.key) << static_cast<int>(c.c);
}

TEST(KeyMap, EveryViewCommandHasOneAction) {
    std::set<ViewCommand> reached;
    for (const KeyBinding& b : KeyBindings())
        if (auto command = ViewCommandOf(b.action)) reached.insert(*command);
    for (const ViewCommandEntry& e : ViewCommandTable()) EXPECT_TRUE(reached.count(e.command));
    EXPECT_FALSE(ViewCommandOf(KeyAction::Passport).has_value());
    EXPECT_FALSE(ViewCommandOf(KeyAction::None).has_value());
}

struct NoHooks : Hooks {};

TEST(KeyMap, KeysDriveTheViewCommandsOnlyWhereTheyAct) {
    // The window's road: key, action, command. "-" inverts while viewing,
    // after the table is built it does nothing.
    NoHooks hooks;
    auto s = std::make_unique<WorkState>();
    ViewLayout(*s, PixelArea{91, 0, 732, 617});
    s->hooks = &hooks;
    s->pointCount = 2;
    s->workSignal[1] = 10;
    s->workSignal[2] = -20;
    auto press = [&](char c) { return KeyPress(*s, ViewKeyOfChar(c)); };
    s->viewMode = ViewMode::TableBuilt;
    EXPECT_EQ(press('-').action, KeyAction::None);
    EXPECT_EQ(s->workSignal[1], 10);
    EXPECT_EQ(press('w').outcome, ViewOutcome::None);
    EXPECT_FALSE(s->view.tuningArmed);
    EXPECT_EQ(press('f').outcome, ViewOutcome::Armed);
    EXPECT_TRUE(s->view.fragmentArmed);
    // Not a view command: the window carries it out.
    const KeyResult t = press('t');
    EXPECT_EQ(t.action, KeyAction::Passport);
    EXPECT_EQ(t.outcome, ViewOutcome::None);

    s->viewMode = ViewMode::Viewing;
    EXPECT_EQ(press('-').outcome, ViewOutcome::Redrawn);
    EXPECT_EQ(s->workSignal[1], -10);
    EXPECT_EQ(s->workSignal[2], 20);
    press('W');
    EXPECT_TRUE(s->view.tuningArmed);
    EXPECT_FALSE(s->view.fragmentArmed);

    // No chromatogram: even a view command's key does nothing.
    s->viewMode = ViewMode::NoChromatogram;
    s->view.magnification = 1;
    EXPECT_EQ(KeyPress(*s, ViewKey::Up).action, KeyAction::None);
    EXPECT_EQ(s->view.magnification, 1);
}

}  // namespace
}  // namespace ks
