// The hand-editing session kept in the work state: the command that waits for
// a click on the view, its working values, and the history of completed edits
// that the analyst can undo and redo. Plain data; the operations are in
// view/marking_edit.h (the view floor).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/peak_entry.h"

namespace ks {

// The command waiting for its next click.
enum class PendingEdit {
    None,
    DeletePeak,     // "Укажите пик"
    InsertPlace,    // "Укажите место"
    InsertLeft,     // "Левая граница"
    InsertRight,    // "Правая граница"
    CorrectPeak,    // "Укажите пик"
    CorrectLeft,    // "Левая граница"
    CorrectRight,   // "Правая граница"
    DissolveFirst,  // "Укажите первый пик"
    FormFirst,      // "Укажите первый пик"
    FormLast,       // "Укажите последний пик"
    ReferencePeak,  // "Укажите опорный пик"
};

// The peak table's entries as they were before an edit.
struct MarkingSnapshot {
    int markCount = 0;
    std::array<PeakEntry, 256> entries;

    const PeakEntry& operator[](std::size_t i) const { return entries[i]; }
    // Same stored marking: count, boundaries and kinds (what the file keeps).
    bool SameMarking(const MarkingSnapshot& other) const;
};

// Undo and redo stacks of markings. Record() takes the marking as it was
// before an edit; Undo()/Redo() trade the current marking for the one to
// restore.
class EditHistory {
  public:
    static constexpr std::size_t kDepth = 100;  // oldest edits fall off beyond this

    void Record(MarkingSnapshot before);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Returns false (and changes nothing) when there is nothing to undo/redo.
    bool Undo(const MarkingSnapshot& current, MarkingSnapshot& restored);
    bool Redo(const MarkingSnapshot& current, MarkingSnapshot& restored);
    void Clear();

  private:
    std::vector<MarkingSnapshot> undo_, redo_;
};

struct MarkingEditState {
    PendingEdit pending = PendingEdit::None;
    int peak = 0;          // k: the peak chosen, or the insertion place
    int firstPeak = 0;     // b: first peak of a group being formed
    int leftBoundary = 0;  // left boundary given so far
    // The edit button panel and the prompt line are shown (not when
    // GroupEditing was entered by its key from Viewing).
    bool controlsShown = false;
    // The marking when the pending command began changing it; kept so that
    // the whole command is one step of the history.
    bool hasBefore = false;
    MarkingSnapshot before;
    EditHistory history;
};

}  // namespace ks
