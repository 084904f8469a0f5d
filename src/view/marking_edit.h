// Hand editing of the marking on the chromatogram view: the two editing
// modes, the commands chosen by keys or buttons and carried out by clicks,
// the finish step after every edit, and undo/redo of completed edits. The
// window only forwards keys and clicks and shows what these report.
#pragma once

#include <string>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// --- Modes ---------------------------------------------------------------

// "Редактирование разметки (K)": Viewing <-> MarkingCorrection; from
// GroupEditing back to Viewing. Other modes are left alone.
void MarkingEditToggle(WorkState& state);
// G (key or "Группы неразделенных пиков") from Viewing or MarkingCorrection.
void MarkingEditEnterGroups(WorkState& state);
// Esc: either editing mode returns to Viewing.
void MarkingEditLeave(WorkState& state);

// What the window shows for the current mode.
struct MarkingEditControls {
    bool panelVisible = false;  // the edit button panel replaces the ruler panel
    bool promptVisible = false;
    bool referenceButton = false;  // A
    bool deleteButton = false;     // D
    bool insertButton = false;     // I
    bool correctButton = false;    // C
    bool groupsButton = false;     // G
};
MarkingEditControls MarkingEditControlsOf(const WorkState& state);

// The prompt line's text (CP1251); empty outside the editing modes.
std::string MarkingEditPrompt(const WorkState& state);

// --- Commands ------------------------------------------------------------

enum class EditCommand { Reference, Delete, Insert, Correct };  // keys A, D, I, C

// Sets the pending command for a key or button. In GroupEditing Delete and
// Insert mean dissolve and form a group; Reference and Correct act only in
// MarkingCorrection. A command still waiting is abandoned first. Returns
// false when the command does not apply (wrong mode, or the reference
// alignment without the criterion "t отн"). With the marking method "Комбин"
// the reference command first rereads the archived marking (file errors
// throw IoError).
bool MarkingEditCommand(WorkState& state, EditCommand command, Prompts& prompts);

// A click on the view as points of the workSignal: `point` is ClickPoint,
// `alignPoint` the point the reference alignment uses (the same column taken
// from the window start in seconds rather than from the first visible point).
struct EditClick {
    long long point = 0;
    long long alignPoint = 0;
    static EditClick At(long long p) { return EditClick{p, p}; }
};
// The click under the ruler in the state's current view.
EditClick EditClickAtRuler(const WorkState& state);

// Carries out the next step of the pending command. Returns false when the
// click does nothing (no editing mode, nothing pending). File errors of the
// identification throw IoError after the marking has changed; the edit is in
// the history by then.
bool MarkingEditClick(WorkState& state, const EditClick& click, Prompts& prompts);

// --- History -------------------------------------------------------------

// Undo/redo of completed edits ("Отменить" Alt+Backspace, "Повторить"
// Shift+Alt+Backspace). Only in the editing modes; a command still waiting is
// abandoned first. The marking is restored exactly and the finish step runs
// again, without regrouping.
bool MarkingEditCanUndo(const WorkState& state);
bool MarkingEditCanRedo(const WorkState& state);
bool MarkingEditUndo(WorkState& state, Prompts& prompts);
bool MarkingEditRedo(WorkState& state, Prompts& prompts);

// --- Building blocks -----------------------------------------------------

// Peak choice rules; 0 when no peak qualifies.
int NearestStartPeak(const PeakTable& peaks, long long c);
int ContainingPeak(const PeakTable& peaks, long long c);
int InsertionPlace(const PeakTable& peaks, long long c);

// Stretches the marking so that the reference peak N опор falls on the
// highest point near `clicked`. Refuses (false, nothing changed) when N опор
// is outside the marking, its apex is 0, or the search range is empty.
// Boundaries carried beyond the signal are limited to it; a peak that would
// start at the last point or later is dropped.
bool AlignMarkingOnReference(WorkState& state, long long clicked);

// The finish step: extremum step, identification, regrouping in
// MarkingCorrection (when `regroup`), redraw; pending command none.
void MarkingEditFinish(WorkState& state, Prompts& prompts, bool regroup = true);

MarkingSnapshot MarkingSnapshotOf(const PeakTable& peaks);
void RestoreMarking(PeakTable& peaks, const MarkingSnapshot& snapshot);

}  // namespace ks
