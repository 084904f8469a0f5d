#include "view/key_map.h"

namespace ks {
namespace {

// A key with two commands (D, I) names the editing mode's first.
constexpr KeyBinding kBindings[] = {
    {ViewKey::Escape, CommandId::Escape},       {ViewKey::T, CommandId::Passport},
    {ViewKey::M, CommandId::OriginalScale},     {ViewKey::O, CommandId::HorizontalOverview},
    {ViewKey::U, CommandId::TemperatureToggle}, {ViewKey::F, CommandId::Fragment},
    {ViewKey::Z, CommandId::SavePicture},       {ViewKey::Up, CommandId::Magnify},
    {ViewKey::Down, CommandId::Reduce},         {ViewKey::Left, CommandId::WindowLeft},
    {ViewKey::Right, CommandId::WindowRight},   {ViewKey::L, CommandId::PeakModelling},
    {ViewKey::Enter, CommandId::PeakTable},     {ViewKey::W, CommandId::Tuning},
    {ViewKey::Minus, CommandId::Invert},        {ViewKey::N, CommandId::Overlay},
    {ViewKey::S, CommandId::Subtract},          {ViewKey::K, CommandId::EditMarking},
    {ViewKey::A, CommandId::AlignReference},    {ViewKey::D, CommandId::DeletePeak},
    {ViewKey::I, CommandId::InsertPeak},        {ViewKey::C, CommandId::CorrectBounds},
    {ViewKey::G, CommandId::EnterGroups},       {ViewKey::D, CommandId::DissolveGroup},
    {ViewKey::I, CommandId::FormGroup},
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

std::optional<CommandId> KeyCommandOf(ViewKey key, const CommandStates& states) {
    for (const KeyBinding& b : kBindings)
        if (b.key == key && states[b.command].keyActive) return b.command;
    return std::nullopt;
}

std::optional<ViewCommand> ViewCommandOf(CommandId command) {
    switch (command) {
        case CommandId::Magnify:
            return ViewCommand::Magnify;
        case CommandId::Reduce:
            return ViewCommand::Reduce;
        case CommandId::OriginalScale:
            return ViewCommand::OriginalScale;
        case CommandId::WindowLeft:
            return ViewCommand::WindowLeft;
        case CommandId::WindowRight:
            return ViewCommand::WindowRight;
        case CommandId::HorizontalOverview:
            return ViewCommand::HorizontalOverview;
        case CommandId::Fragment:
            return ViewCommand::Fragment;
        case CommandId::Tuning:
            return ViewCommand::Tuning;
        case CommandId::Invert:
            return ViewCommand::Invert;
        case CommandId::TemperatureToggle:
            return ViewCommand::TemperatureToggle;
        default:
            return std::nullopt;
    }
}

KeyResult KeyPress(WorkState& state, ViewKey key) {
    KeyResult result;
    result.command = KeyCommandOf(key, CommandStatesOf(state));
    if (!result.command) return result;
    if (auto command = ViewCommandOf(*result.command))
        result.outcome = ViewCommandRun(state, *command);
    return result;
}

}  // namespace ks
