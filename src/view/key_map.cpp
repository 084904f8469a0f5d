#include "view/key_map.h"

namespace ks {
namespace {

constexpr unsigned kViewing = ModeBit(ViewMode::Viewing);
constexpr unsigned kCorrection = ModeBit(ViewMode::MarkingCorrection);
constexpr unsigned kGroups = ModeBit(ViewMode::GroupEditing);
constexpr unsigned kTable = ModeBit(ViewMode::TableBuilt);
constexpr unsigned kLoaded = kViewing | kCorrection | kGroups | kTable;
constexpr unsigned kAny = kLoaded | ModeBit(ViewMode::NoChromatogram);

constexpr KeyBinding kBindings[] = {
    {ViewKey::Escape, kAny, KeyAction::Escape},
    {ViewKey::T, kLoaded, KeyAction::Passport},
    {ViewKey::M, kLoaded, KeyAction::OriginalScale},
    {ViewKey::O, kLoaded, KeyAction::HorizontalOverview},
    {ViewKey::U, kLoaded, KeyAction::TemperatureToggle},
    {ViewKey::F, kLoaded, KeyAction::Fragment},
    {ViewKey::Z, kLoaded, KeyAction::SavePicture},
    {ViewKey::Up, kLoaded, KeyAction::Magnify},
    {ViewKey::Down, kLoaded, KeyAction::Reduce},
    {ViewKey::Left, kLoaded, KeyAction::WindowLeft},
    {ViewKey::Right, kLoaded, KeyAction::WindowRight},
    {ViewKey::L, kTable, KeyAction::PeakModelling},
    {ViewKey::Enter, kViewing, KeyAction::BuildTable},
    {ViewKey::W, kViewing, KeyAction::Tuning},
    {ViewKey::Minus, kViewing, KeyAction::Invert},
    {ViewKey::N, kViewing, KeyAction::Overlay},
    {ViewKey::S, kViewing, KeyAction::Subtract},
    {ViewKey::K, kViewing, KeyAction::EditMarking},
    {ViewKey::A, kCorrection, KeyAction::AlignReference},
    {ViewKey::D, kCorrection, KeyAction::DeletePeak},
    {ViewKey::I, kCorrection, KeyAction::InsertPeak},
    {ViewKey::C, kCorrection, KeyAction::CorrectBounds},
    {ViewKey::G, kViewing | kCorrection, KeyAction::EnterGroups},
    {ViewKey::D, kGroups, KeyAction::DissolveGroup},
    {ViewKey::I, kGroups, KeyAction::FormGroup},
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

KeyAction KeyActionOf(ViewKey key, ViewMode mode) {
    for (const KeyBinding& b : kBindings)
        if (b.key == key && (b.modes & ModeBit(mode)) != 0) return b.action;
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
    result.action = KeyActionOf(key, state.viewMode);
    if (auto command = ViewCommandOf(result.action))
        result.outcome = ViewCommandRun(state, *command);
    return result;
}

}  // namespace ks
