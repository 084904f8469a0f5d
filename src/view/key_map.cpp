#include "view/key_map.h"

namespace ks {
namespace {

// A key with two actions (D, I) names the editing mode's first.
constexpr KeyBinding kBindings[] = {
    {ViewKey::Escape, KeyAction::Escape},       {ViewKey::T, KeyAction::Passport},
    {ViewKey::M, KeyAction::OriginalScale},     {ViewKey::O, KeyAction::HorizontalOverview},
    {ViewKey::U, KeyAction::TemperatureToggle}, {ViewKey::F, KeyAction::Fragment},
    {ViewKey::Z, KeyAction::SavePicture},       {ViewKey::Up, KeyAction::Magnify},
    {ViewKey::Down, KeyAction::Reduce},         {ViewKey::Left, KeyAction::WindowLeft},
    {ViewKey::Right, KeyAction::WindowRight},   {ViewKey::L, KeyAction::PeakModelling},
    {ViewKey::Enter, KeyAction::BuildTable},    {ViewKey::W, KeyAction::Tuning},
    {ViewKey::Minus, KeyAction::Invert},        {ViewKey::N, KeyAction::Overlay},
    {ViewKey::S, KeyAction::Subtract},          {ViewKey::K, KeyAction::EditMarking},
    {ViewKey::A, KeyAction::AlignReference},    {ViewKey::D, KeyAction::DeletePeak},
    {ViewKey::I, KeyAction::InsertPeak},        {ViewKey::C, KeyAction::CorrectBounds},
    {ViewKey::G, KeyAction::EnterGroups},       {ViewKey::D, KeyAction::DissolveGroup},
    {ViewKey::I, KeyAction::FormGroup},
};

}  // namespace

ViewKey ViewKeyOfChar(char c) {
    switch (c) {
        case '\x1b':
            return ViewKey::Escape;
        case '\r':
        case '\n':
            return ViewKey::Enter;
        case '-':
            return ViewKey::Minus;
        default:
            break;
    }
    const char up = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    switch (up) {
        case 'A':
            return ViewKey::A;
        case 'C':
            return ViewKey::C;
        case 'D':
            return ViewKey::D;
        case 'F':
            return ViewKey::F;
        case 'G':
            return ViewKey::G;
        case 'I':
            return ViewKey::I;
        case 'K':
            return ViewKey::K;
        case 'L':
            return ViewKey::L;
        case 'M':
            return ViewKey::M;
        case 'N':
            return ViewKey::N;
        case 'O':
            return ViewKey::O;
        case 'S':
            return ViewKey::S;
        case 'T':
            return ViewKey::T;
        case 'U':
            return ViewKey::U;
        case 'W':
            return ViewKey::W;
        case 'Z':
            return ViewKey::Z;
        default:
            return ViewKey::None;
    }
}

std::span<const KeyBinding> KeyBindings() {
    return kBindings;
}

CommandId CommandOf(KeyAction action) {
    switch (action) {
        case KeyAction::None:
        case KeyAction::Escape:
            return CommandId::Escape;
        case KeyAction::Passport:
            return CommandId::Passport;
        case KeyAction::SavePicture:
            return CommandId::SavePicture;
        case KeyAction::PeakModelling:
            return CommandId::PeakModelling;
        case KeyAction::BuildTable:
            return CommandId::PeakTable;
        case KeyAction::Overlay:
            return CommandId::Overlay;
        case KeyAction::Subtract:
            return CommandId::Subtract;
        case KeyAction::EditMarking:
            return CommandId::EditMarking;
        case KeyAction::EnterGroups:
            return CommandId::EnterGroups;
        case KeyAction::AlignReference:
            return CommandId::AlignReference;
        case KeyAction::DeletePeak:
            return CommandId::DeletePeak;
        case KeyAction::InsertPeak:
            return CommandId::InsertPeak;
        case KeyAction::CorrectBounds:
            return CommandId::CorrectBounds;
        case KeyAction::DissolveGroup:
            return CommandId::DissolveGroup;
        case KeyAction::FormGroup:
            return CommandId::FormGroup;
        case KeyAction::Magnify:
            return CommandId::Magnify;
        case KeyAction::Reduce:
            return CommandId::Reduce;
        case KeyAction::OriginalScale:
            return CommandId::OriginalScale;
        case KeyAction::WindowLeft:
            return CommandId::WindowLeft;
        case KeyAction::WindowRight:
            return CommandId::WindowRight;
        case KeyAction::HorizontalOverview:
            return CommandId::HorizontalOverview;
        case KeyAction::Fragment:
            return CommandId::Fragment;
        case KeyAction::Tuning:
            return CommandId::Tuning;
        case KeyAction::Invert:
            return CommandId::Invert;
        case KeyAction::TemperatureToggle:
            return CommandId::TemperatureToggle;
    }
    return CommandId::Escape;
}

KeyAction KeyActionOf(ViewKey key, const CommandStates& states) {
    for (const KeyBinding& b : kBindings)
        if (b.key == key && states[CommandOf(b.action)].keyActive) return b.action;
    return KeyAction::None;
}

std::optional<ViewCommand> ViewCommandOf(KeyAction action) {
    switch (action) {
        case KeyAction::Magnify:
            return ViewCommand::Magnify;
        case KeyAction::Reduce:
            return ViewCommand::Reduce;
        case KeyAction::OriginalScale:
            return ViewCommand::OriginalScale;
        case KeyAction::WindowLeft:
            return ViewCommand::WindowLeft;
        case KeyAction::WindowRight:
            return ViewCommand::WindowRight;
        case KeyAction::HorizontalOverview:
            return ViewCommand::HorizontalOverview;
        case KeyAction::Fragment:
            return ViewCommand::Fragment;
        case KeyAction::Tuning:
            return ViewCommand::Tuning;
        case KeyAction::Invert:
            return ViewCommand::Invert;
        case KeyAction::TemperatureToggle:
            return ViewCommand::TemperatureToggle;
        default:
            return std::nullopt;
    }
}

KeyResult KeyPress(WorkState& state, ViewKey key) {
    KeyResult result;
    result.action = KeyActionOf(key, CommandStatesOf(state));
    if (auto command = ViewCommandOf(result.action))
        result.outcome = ViewCommandRun(state, *command);
    return result;
}

}  // namespace ks
