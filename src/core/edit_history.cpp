/*
 * Keeps edit history as whole snapshots on two stacks, newest at the back; undoing or redoing
 * moves one step across, so their combined size never grows.
 */
#include "core/edit_history.h"

#include <utility>

namespace ks {

bool MarkingSnapshot::SameMarking(const MarkingSnapshot& o) const {
    if (markCount != o.markCount) return false;
    // Entries count from 1; slot 0 is ignored.
    for (int i = 1; i <= markCount && i < 256; ++i)
        if (entries[i].start != o[i].start || entries[i].end != o[i].end ||
            entries[i].kind != o[i].kind)
            return false;
    return true;
}

void EditHistory::Record(MarkingSnapshot before) {
    // At 100 steps the oldest goes first, leaving 99 before the push.
    if (undo_.size() >= kDepth) undo_.erase(undo_.begin());
    undo_.push_back(std::move(before));
    redo_.clear();
}

bool EditHistory::Undo(const MarkingSnapshot& current, MarkingSnapshot& restored) {
    if (undo_.empty()) return false;
    // Overwritten before current is read, so the two must be distinct objects.
    restored = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back(current);
    return true;
}

bool EditHistory::Redo(const MarkingSnapshot& current, MarkingSnapshot& restored) {
    if (redo_.empty()) return false;
    restored = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(current);
    return true;
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

}  // namespace ks
