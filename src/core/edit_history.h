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

// The marking fields of the peak table, 1-based like the table itself.
struct MarkingSnapshot {
    int markCount = 0;
    std::array<std::uint16_t, 256> start{};
    std::array<std::uint16_t, 256> end{};
    std::array<char, 256> kind{};
    std::array<std::uint16_t, 256> apex{};
    std::array<std::int16_t, 256> extremum{};
    std::array<std::int16_t, 256> startLevel{};
    std::array<std::int16_t, 256> endLevel{};
    std::array<std::string, 256> substance;
    std::array<double, 256> area{};  // archive heights live here until the table is built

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
