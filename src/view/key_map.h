// The main window's keyboard: which key stands for which of the window's
// commands; where it acts comes from the command states. The window turns its
// key event into a ViewKey, asks for the command and carries it out (view
// commands through ViewCommandRun, the rest through the command table).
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

// One row of the keyboard map: the key stands for the command wherever the
// command has its key active (CommandStatesOf).
struct KeyBinding {
    ViewKey key;
    CommandId command;
};

std::span<const KeyBinding> KeyBindings();

// The command of a key in the given states; none when the key does nothing
// there. A key with two commands (D, I) acts as the one whose key is active.
std::optional<CommandId> KeyCommandOf(ViewKey key, const CommandStates& states);

// The view command a command stands for, if it is one.
std::optional<ViewCommand> ViewCommandOf(CommandId command);

// A key pressed in the main window: its command in the current mode, and
// when that is a view command, the command carried out (its outcome). Other
// commands are left to the window (outcome None); Escape hides the help,
// processing parameters and passport windows and the picture formats panel
// and leaves an editing mode (MarkingEditLeave).
struct KeyResult {
    std::optional<CommandId> command;
    ViewOutcome outcome = ViewOutcome::None;
};
KeyResult KeyPress(WorkState& state, ViewKey key);

}  // namespace ks
