// Which of the main window's commands are enabled and shown, and where their
// keys act, all derived from the work state. The window's menus and buttons
// and the keyboard map read these instead of keeping flags of their own.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/work_state.h"

namespace ks {

enum class CommandId {
    // The main menu: "Файл", "Дополнительно", "Установки", "Помощь".
    Open,
    InvertFile,  // "Инвертировать": the file itself
    Parameters,
    Pictures,
    HtmlProtocol,         // "Протокол HTML": the protocol built last
    TableDocument,        // "Таблица TXT"
    ImportChromatograms,  // "Импорт хроматограмм (AIA, CSV)"
    Average,
    Normalize,
    Modify,            // "C'=a*C/b"
    NormalConditions,  // "Нормальные условия"
    Databases,         // "Базы": the results databases window
    HtmlSettings,      // "Протокол HTML ": the HTML protocol settings window
    ExcelSettings,     // "Протокол Excel": the spreadsheet protocol settings window
    PrinterSettings,
    PictureFormats,
    // "Градуировки".
    CalibrationArchive,
    CalibrationGraphs,
    Help,                // "Помощь": the help of the current context
    ChromatogramModels,  // "Модели"
    // "Дополнительно".
    VerificationX,
    VerificationY,
    // The tool panel.
    PeakTable,
    EditMarking,
    Overlay,
    Subtract,
    PeakModelling,
    Passport,
    Magnify,
    Reduce,
    OriginalScale,
    WindowLeft,
    WindowRight,
    HorizontalOverview,
    Fragment,
    Tuning,
    SavePicture,
    PrintImage,
    // The extra panel of the maximized window.
    Invert,  // in memory only
    PrinterPanel,
    TemperatureToggle,
    // The comment line's buttons.
    EditComment,
    DosWin,
    // The edit panel.
    AlignReference,
    DeletePeak,
    InsertPeak,
    CorrectBounds,
    EnterGroups,
    Undo,
    Redo,
    // Keys without a control of their own.
    PeakTableEnter,  // Enter while the marking is looked at or edited
    Escape,
    DissolveGroup,  // D in group editing
    FormGroup,      // I in group editing
};
inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(CommandId::FormGroup) + 1;

struct CommandState {
    bool enabled = true;
    bool visible = true;
    // The command's letter or arrow key acts (the keyboard map).
    bool keyActive = false;
    friend bool operator==(const CommandState&, const CommandState&) = default;
};

struct CommandStates {
    std::array<CommandState, kCommandCount> of{};
    const CommandState& operator[](CommandId id) const { return of[static_cast<std::size_t>(id)]; }
    CommandState& operator[](CommandId id) { return of[static_cast<std::size_t>(id)]; }
};

CommandStates CommandStatesOf(const WorkState& state);

// The status line's texts (CP1251), from the work state like the commands:
// the view mode ("Просмотр", "Исправление разметки", "Группы пиков",
// "Таблица пиков"; nothing before a chromatogram is opened) and the
// rectangle command that waits for a drag (its hint, or nothing).
std::string ViewModeText(const WorkState& state);
std::string ArmedCommandText(const WorkState& state);

}  // namespace ks
