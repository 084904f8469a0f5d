// The main window's keyboard: which key stands for which action, and what it
// does; where it acts comes from the command states. The window turns its key event into a ViewKey,
// asks for the action and carries it out (view commands through ViewCommandRun, the rest through
// their own windows and operations).
#pragma once

#include <optional>
#include <span>

#include "core/work_state.h"
#include "view/command_states.h"
#include "view/view_commands.h"

namespace ks {

enum class ViewKey {
    None,
    Escape,
    Enter,
    Up,
    Down,
    Left,
    Right,
    Minus,
    A,
    C,
    D,
    F,
    G,
    I,
    K,
    L,
    M,
    N,
    O,
    S,
    T,
    U,
    W,
    Z,
};

// The key of a typed character: Latin letters in either case, '-', CR or LF
// for Enter, ESC. Anything else is None.
ViewKey ViewKeyOfChar(char c);

enum class KeyAction {
    None,
    // Hides the help, processing parameters and passport windows and the
    // picture formats panel; leaves an editing mode (MarkingEditLeave).
    Escape,
    Passport,       // T, as "Паспорт (T)"
    SavePicture,    // Z, "Запись изображения в файл (Z)"
    PeakModelling,  // L, "Моделирование неразделенных пиков (L)"
    BuildTable,     // Enter, "Таблица пиков (Enter)"
    Overlay,        // N, "Наложение (N)"
    Subtract,       // S, "Вычитание (S)"
    EditMarking,    // K, "Редактирование разметки (K)"
    EnterGroups,    // G
    // Marking correction.
    AlignReference,  // A, "Указать опорный пик"
    DeletePeak,      // D, "Удалить"
    InsertPeak,      // I, "Вставить"
    CorrectBounds,   // C, "Исправить границы"
    // Group editing.
    DissolveGroup,  // D
    FormGroup,      // I
    // View commands.
    Magnify,
    Reduce,
    OriginalScale,
    WindowLeft,
    WindowRight,
    HorizontalOverview,
    Fragment,
    Tuning,
    Invert,
    TemperatureToggle,
};

// One row of the keyboard map: the key stands for the action wherever the
// action's command has its key active (CommandStatesOf).
struct KeyBinding {
    ViewKey key;
    KeyAction action;
};

std::span<const KeyBinding> KeyBindings();

// The command whose key state decides where an action's key acts.
CommandId CommandOf(KeyAction action);

// The action of a key in the given states; None when the key does nothing.
KeyAction KeyActionOf(ViewKey key, const CommandStates& states);

// The view command an action stands for, if it is one.
std::optional<ViewCommand> ViewCommandOf(KeyAction action);

// A key pressed in the main window: its action in the current mode, and
// when that is a view command, the command carried out (its outcome). Other
// actions are left to the window (outcome None).
struct KeyResult {
    KeyAction action = KeyAction::None;
    ViewOutcome outcome = ViewOutcome::None;
};
KeyResult KeyPress(WorkState& state, ViewKey key);

}  // namespace ks
