#include "view/command_states.h"

#include <initializer_list>

#include "core/cp1251.h"
#include "view/marking_edit.h"
#include "view/view_commands.h"

namespace ks {

CommandStates CommandStatesOf(const WorkState& state) {
    CommandStates s;
    const ViewMode mode = state.viewMode;
    const bool anyChromatogram = mode != ViewMode::NoChromatogram;
    const bool viewing = mode == ViewMode::Viewing;
    const bool correction = mode == ViewMode::MarkingCorrection;
    const bool groups = mode == ViewMode::GroupEditing;
    const bool table = mode == ViewMode::TableBuilt;
    // Looked at or edited, before its table: the marking may still change.
    const bool beforeTable = state.chromatogramLoaded && anyChromatogram && !table;

    s[CommandId::InvertFile].enabled = state.chromatogramLoaded;
    s[CommandId::CalibrationGraphs].enabled = anyChromatogram;
    s[CommandId::Modify].enabled = s[CommandId::NormalConditions].enabled = table;
    for (CommandId id : {CommandId::EditComment, CommandId::DosWin, CommandId::EditMarking,
                         CommandId::Tuning, CommandId::PeakTableEnter})
        s[id].enabled = beforeTable;
    s[CommandId::Overlay].visible = s[CommandId::Subtract].visible = beforeTable;
    s[CommandId::PeakModelling].visible = table;
    s[CommandId::VerificationX].enabled = s[CommandId::VerificationY].enabled = table;

    const MarkingEditControls edit = MarkingEditControlsOf(state);
    s[CommandId::AlignReference].visible = edit.referenceButton;
    s[CommandId::DeletePeak].visible = edit.deleteButton;
    s[CommandId::InsertPeak].visible = edit.insertButton;
    s[CommandId::CorrectBounds].visible = edit.correctButton;
    s[CommandId::EnterGroups].visible = edit.groupsButton;
    s[CommandId::Undo].enabled = MarkingEditCanUndo(state);
    s[CommandId::Redo].enabled = MarkingEditCanRedo(state);

    // The keys follow the view mode alone.
    auto keys = [&](bool active, std::initializer_list<CommandId> ids) {
        for (CommandId id : ids) s[id].keyActive = active;
    };
    keys(true, {CommandId::Escape});
    keys(anyChromatogram,
         {CommandId::Passport, CommandId::OriginalScale, CommandId::HorizontalOverview,
          CommandId::TemperatureToggle, CommandId::Fragment, CommandId::SavePicture,
          CommandId::Magnify, CommandId::Reduce, CommandId::WindowLeft, CommandId::WindowRight});
    keys(table, {CommandId::PeakModelling});
    keys(viewing, {CommandId::PeakTable, CommandId::Tuning, CommandId::Invert, CommandId::Overlay,
                   CommandId::Subtract, CommandId::EditMarking});
    keys(correction, {CommandId::AlignReference, CommandId::DeletePeak, CommandId::InsertPeak,
                      CommandId::CorrectBounds});
    keys(viewing || correction, {CommandId::EnterGroups});
    keys(groups, {CommandId::DissolveGroup, CommandId::FormGroup});
    return s;
}

std::string ViewModeText(const WorkState& state) {
    switch (state.viewMode) {
        case ViewMode::Viewing:
            return "Просмотр"_cp;
        case ViewMode::MarkingCorrection:
            return "Исправление разметки"_cp;
        case ViewMode::GroupEditing:
            return "Группы пиков"_cp;
        case ViewMode::TableBuilt:
            return "Таблица пиков"_cp;
        case ViewMode::NoChromatogram:
            break;
    }
    return {};
}

std::string ArmedCommandText(const WorkState& state) {
    if (state.viewMode == ViewMode::NoChromatogram) return {};
    if (state.view.fragmentArmed) return ViewCommandHint(ViewCommand::Fragment);
    if (state.view.tuningArmed) return ViewCommandHint(ViewCommand::Tuning);
    return {};
}

}  // namespace ks
