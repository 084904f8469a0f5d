#include "view/marking_edit.h"

#include <algorithm>
#include <cstdlib>

#include "core/cp1251.h"
#include "core/help_contexts.h"
#include "core/hooks.h"
#include "core/numbers.h"
#include "marking/archive_marking.h"
#include "quant/identification.h"
#include "marking/marking.h"
#include "marking/marking_archive.h"
#include "view/view_geometry.h"

namespace ks {

namespace {

bool Editing(const WorkState& state) {
    return state.viewMode == ViewMode::MarkingCorrection ||
           state.viewMode == ViewMode::GroupEditing;
}

int Count(const PeakTable& t) {
    return std::clamp(t.markCount, 0, kMaxPeaks);
}

// A command waiting for a click is dropped. What it already changed stays
// (forming a group marks its first peak at once; the reference command of
// "Комбин" rereads the archive) and becomes one step of the history.
void Abandon(WorkState& state) {
    MarkingEditState& e = state.markingEdit;
    if (e.hasBefore && !e.before.SameMarking(MarkingSnapshotOf(state.peaks)))
        e.history.Record(e.before);
    e.hasBefore = false;
    e.pending = PendingEdit::None;
}

void Begin(WorkState& state, PendingEdit pending) {
    Abandon(state);
    MarkingEditState& e = state.markingEdit;
    e.before = MarkingSnapshotOf(state.peaks);
    e.hasBefore = true;
    e.pending = pending;
}

// The command's last step: the edit goes into the history before the finish
// step, so that it can be undone even when identification fails.
void Complete(WorkState& state, Prompts& prompts) {
    MarkingEditState& e = state.markingEdit;
    if (e.hasBefore && !e.before.SameMarking(MarkingSnapshotOf(state.peaks)))
        e.history.Record(e.before);
    e.hasBefore = false;
    MarkingEditFinish(state, prompts);
}

long long ClampPoint(long long c, int n) {
    return std::clamp<long long>(c, 1, std::max(n, 1));
}

// Boundaries of a peak given by two clicks. A right boundary not after the
// left one gives a peak of two points' width. Everything stays within the
// signal; false when the signal is too short for a peak.
bool PeakBounds(long long left, long long right, int n, int& s, int& e) {
    if (n < 2) return false;
    s = static_cast<int>(ClampPoint(left, n));
    e = static_cast<int>(ClampPoint(right, n));
    if (e <= s) {
        e = std::min(s + 2, n);
        if (e <= s) s = e - 1;
    }
    return true;
}

void DeletePeak(PeakTable& t, int k) {
    const int n = Count(t);
    if (k < 1 || k > n) return;
    for (int j = k; j < n; ++j) t[Ix(j)] = t[Ix(j + 1)];
    t.markCount = n - 1;
}

bool InsertPeak(WorkState& state, int k, int s, int e) {
    PeakTable& t = state.peaks;
    const int n = Count(t);
    if (n >= kMaxPeaks) return false;  // no room for a 256th peak
    k = std::clamp(k, 1, n + 1);
    for (int j = n; j >= k; --j) t[Ix(j + 1)] = t[Ix(j)];
    t[k].start = static_cast<std::uint16_t>(s);
    t[k].end = static_cast<std::uint16_t>(e);
    t[k].kind = 'M';
    t[k].apex = static_cast<std::uint16_t>(s);
    t[k].extremum = t[k].startLevel = state.workSignal[s];
    t[k].endLevel = state.workSignal[e];
    t[k].substance.assign(1, '?');
    t[k].area = 0;
    t[k].calConcentration = 0;
    t[k].clipped = false;
    t.markCount = n + 1;
    return true;
}

// Peaks from k on become single up to and including the first that was a
// group's last peak 'E' (or up to the last peak). From a single peak the walk
// goes on through the next group, which it dissolves whole; from a middle
// member the earlier members keep their kinds, an open group the table build
// closes at its last 'G'.
void DissolveGroup(PeakTable& t, int k) {
    const int n = Count(t);
    if (k < 1 || k > n) return;
    for (int j = k; j <= n; ++j) {
        const char was = t[j].kind;
        t[j].kind = 'M';
        if (was == 'E') return;
    }
}

std::uint16_t Scaled(double factor, std::uint16_t v) {
    return static_cast<std::uint16_t>(std::clamp<long long>(Rnd(factor * v), 0, 65535));
}

}  // namespace

// --- Modes ---------------------------------------------------------------

void MarkingEditToggle(WorkState& state) {
    if (state.viewMode == ViewMode::Viewing) {
        MarkingEditState& e = state.markingEdit;
        e.pending = PendingEdit::None;
        e.hasBefore = false;
        e.history.Clear();
        e.controlsShown = true;
        state.viewMode = ViewMode::MarkingCorrection;
        state.helpContext = help::kMarkingCorrection;
    } else if (Editing(state)) {
        MarkingEditLeave(state);
    }
}

void MarkingEditEnterGroups(WorkState& state) {
    MarkingEditState& e = state.markingEdit;
    if (state.viewMode == ViewMode::MarkingCorrection) {
        Abandon(state);  // the history carries on: still the same editing session
    } else if (state.viewMode == ViewMode::Viewing) {
        e.pending = PendingEdit::None;
        e.hasBefore = false;
        e.history.Clear();
        e.controlsShown = false;  // by key from Viewing: commands by keys only
    } else {
        return;
    }
    state.viewMode = ViewMode::GroupEditing;
    state.helpContext = help::kGroupEditing;
}

void MarkingEditLeave(WorkState& state) {
    if (!Editing(state)) return;
    MarkingEditState& e = state.markingEdit;
    e.pending = PendingEdit::None;
    e.hasBefore = false;
    e.history.Clear();
    e.controlsShown = false;
    state.viewMode = ViewMode::Viewing;
    state.helpContext = help::kViewing;
}

MarkingEditControls MarkingEditControlsOf(const WorkState& state) {
    MarkingEditControls c;
    if (!Editing(state) || !state.markingEdit.controlsShown) return c;
    c.panelVisible = c.promptVisible = true;
    c.deleteButton = c.insertButton = true;
    const bool correction = state.viewMode == ViewMode::MarkingCorrection;
    c.referenceButton = c.correctButton = c.groupsButton = correction;
    return c;
}

std::string MarkingEditPrompt(const WorkState& state) {
    if (!Editing(state)) return std::string();
    switch (state.markingEdit.pending) {
        case PendingEdit::None:
            return state.viewMode == ViewMode::GroupEditing ? "Группы пиков"_cp
                                                            : "Исправление разметки"_cp;
        case PendingEdit::DeletePeak:
        case PendingEdit::CorrectPeak:
            return "Укажите пик"_cp;
        case PendingEdit::InsertPlace:
            return "Укажите место"_cp;
        case PendingEdit::InsertLeft:
        case PendingEdit::CorrectLeft:
            return "Левая граница"_cp;
        case PendingEdit::InsertRight:
        case PendingEdit::CorrectRight:
            return "Правая граница"_cp;
        case PendingEdit::DissolveFirst:
        case PendingEdit::FormFirst:
            return "Укажите первый пик"_cp;
        case PendingEdit::FormLast:
            return "Укажите последний пик"_cp;
        case PendingEdit::ReferencePeak:
            return "Укажите опорный пик"_cp;
    }
    return std::string();
}

// --- Commands ------------------------------------------------------------

bool MarkingEditCommand(WorkState& state, EditCommand command, Prompts&) {
    if (state.viewMode == ViewMode::GroupEditing) {
        if (command == EditCommand::Delete) {
            Begin(state, PendingEdit::DissolveFirst);
            return true;
        }
        if (command == EditCommand::Insert) {
            Begin(state, PendingEdit::FormFirst);
            return true;
        }
        return false;
    }
    if (state.viewMode != ViewMode::MarkingCorrection) return false;
    switch (command) {
        case EditCommand::Delete:
            Begin(state, PendingEdit::DeletePeak);
            return true;
        case EditCommand::Insert:
            Begin(state, PendingEdit::InsertPlace);
            return true;
        case EditCommand::Correct:
            Begin(state, PendingEdit::CorrectPeak);
            return true;
        case EditCommand::Reference:
            if (state.params.criterion != IdentCriterion::RelativeTime) return false;
            Begin(state, PendingEdit::ReferencePeak);
            if (state.params.markingMethod == MarkingMethod::Combined) {
                // The alignment of the combined method starts from the
                // archive, not from the detected peaks.
                try {
                    ArchiveMarking(state);
                } catch (...) {
                    Abandon(state);  // nothing waits for a click after a failed reread
                    throw;
                }
                HooksOf(state).RedrawView(state);
            }
            return true;
    }
    return false;
}

EditClick EditClickAtRuler(const WorkState& state) {
    const ViewGeometry g = ViewGeometry::Of(state);
    const int x = state.view.rulerX;
    EditClick c;
    c.point = g.ClickPoint(x);
    c.alignPoint = Trunc(static_cast<double>(Rnd(g.pointsPerPixel * (x - g.left))) +
                         g.windowStart * g.frequency / g.decimationWidth);
    return c;
}

bool MarkingEditClick(WorkState& state, const EditClick& click, Prompts& prompts) {
    if (!Editing(state)) return false;
    MarkingEditState& e = state.markingEdit;
    PeakTable& t = state.peaks;
    const int n = state.pointCount;
    const long long c = click.point;
    switch (e.pending) {
        case PendingEdit::None:
            return false;
        case PendingEdit::DeletePeak:
            DeletePeak(t, NearestStartPeak(t, c));
            Complete(state, prompts);
            return true;
        case PendingEdit::InsertPlace:
            e.peak = InsertionPlace(t, c);
            e.pending = PendingEdit::InsertLeft;
            return true;
        case PendingEdit::InsertLeft:
        case PendingEdit::CorrectLeft:
            e.leftBoundary = static_cast<int>(ClampPoint(c, n));
            e.pending = e.pending == PendingEdit::InsertLeft ? PendingEdit::InsertRight
                                                             : PendingEdit::CorrectRight;
            return true;
        case PendingEdit::InsertRight: {
            int s = 0, en = 0;
            if (PeakBounds(e.leftBoundary, c, n, s, en)) InsertPeak(state, e.peak, s, en);
            Complete(state, prompts);
            return true;
        }
        case PendingEdit::CorrectPeak:
            e.peak = NearestStartPeak(t, c);
            if (e.peak == 0) {
                Complete(state, prompts);
            } else {
                e.pending = PendingEdit::CorrectLeft;
            }
            return true;
        case PendingEdit::CorrectRight: {
            int s = 0, en = 0;
            if (e.peak >= 1 && e.peak <= Count(t) && PeakBounds(e.leftBoundary, c, n, s, en)) {
                t[e.peak].start = static_cast<std::uint16_t>(s);
                t[e.peak].end = static_cast<std::uint16_t>(en);
            }
            Complete(state, prompts);
            return true;
        }
        case PendingEdit::DissolveFirst:
            DissolveGroup(t, ContainingPeak(t, c));
            Complete(state, prompts);
            return true;
        case PendingEdit::FormFirst: {
            const int b = ContainingPeak(t, c);
            if (b == 0) {
                Complete(state, prompts);
            } else {
                t[b].kind = 'B';
                e.firstPeak = b;
                e.pending = PendingEdit::FormLast;
            }
            return true;
        }
        case PendingEdit::FormLast: {
            const int b = e.firstPeak;
            const int last = ContainingPeak(t, c);
            if (b >= 1 && last > b) {
                t[last].kind = 'E';
                for (int j = b + 1; j < last; ++j) t[j].kind = 'G';
            }
            Complete(state, prompts);
            return true;
        }
        case PendingEdit::ReferencePeak:
            if (AlignMarkingOnReference(state, click.alignPoint) &&
                state.params.markingMethod == MarkingMethod::Combined) {
                StoreMarkingArchive(state);
                CombinedMarking(state, prompts);  // the editor shows no "Настройте.."
            }
            Complete(state, prompts);
            return true;
    }
    return false;
}

void MarkingEditFinish(WorkState& state, Prompts& prompts, bool regroup) {
    state.secondFileLoaded = false;
    ExtremumStep(state, /*keepNames=*/true);
    state.markingEdit.pending = PendingEdit::None;
    state.markingEdit.hasBefore = false;
    IdentifySubstances(state, prompts);
    if (regroup && state.viewMode == ViewMode::MarkingCorrection) ClassifyGroups(state.peaks);
    HooksOf(state).RedrawView(state);
}

// --- History -------------------------------------------------------------

bool MarkingEditCanUndo(const WorkState& state) {
    return Editing(state) && state.markingEdit.history.CanUndo();
}

bool MarkingEditCanRedo(const WorkState& state) {
    return Editing(state) && state.markingEdit.history.CanRedo();
}

bool MarkingEditUndo(WorkState& state, Prompts& prompts) {
    if (!Editing(state)) return false;
    Abandon(state);
    MarkingSnapshot restored;
    if (!state.markingEdit.history.Undo(MarkingSnapshotOf(state.peaks), restored)) return false;
    RestoreMarking(state.peaks, restored);
    MarkingEditFinish(state, prompts, false);
    return true;
}

bool MarkingEditRedo(WorkState& state, Prompts& prompts) {
    if (!Editing(state)) return false;
    Abandon(state);
    MarkingSnapshot restored;
    if (!state.markingEdit.history.Redo(MarkingSnapshotOf(state.peaks), restored)) return false;
    RestoreMarking(state.peaks, restored);
    MarkingEditFinish(state, prompts, false);
    return true;
}

// --- Building blocks -----------------------------------------------------

int NearestStartPeak(const PeakTable& t, long long c) {
    int best = 0;
    long long bestDistance = 0;
    for (int j = 1; j <= Count(t); ++j) {
        const long long d = std::llabs(c - t[j].start);
        if (best == 0 || d < bestDistance) {
            best = j;
            bestDistance = d;
        }
    }
    return best;
}

int ContainingPeak(const PeakTable& t, long long c) {
    for (int j = Count(t); j >= 1; --j)
        if (t[j].start <= c && c <= t[j].end) return j;
    return 0;
}

int InsertionPlace(const PeakTable& t, long long c) {
    int before = 0;
    for (int j = 1; j <= Count(t); ++j)
        if (t[j].end < c) ++before;
    return before + 1;
}

bool AlignMarkingOnReference(WorkState& state, long long clicked) {
    PeakTable& t = state.peaks;
    const int m = Count(t);
    const int r = state.params.referencePeak;
    const int n = std::min(state.pointCount, kMaxPoints);
    if (r < 1 || r > m || t[r].apex == 0 || n < 2) return false;
    clicked = std::clamp<long long>(clicked, -kMaxPoints, 2 * kMaxPoints);  // no overflow below
    // Reaches of a quarter of the distance to the neighbouring apexes;
    // division truncates toward zero, so apexes out of order give a negative
    // reach and maybe an empty range.
    const long long leftReach =
        r == 1 ? 1 : (static_cast<long long>(t[r].apex) - t[r - 1].apex) / 4;
    const long long rightReach =
        r == m ? 1 : (static_cast<long long>(t[r + 1].apex) - t[r].apex) / 4;
    const long long from = std::max<long long>(clicked - leftReach, 1);
    const long long to = std::min<long long>(clicked + rightReach, n);
    if (from > to) return false;
    long long q = from;
    for (long long p = from + 1; p <= to; ++p)
        if (state.workSignal[p] > state.workSignal[q]) q = p;
    const double factor = static_cast<double>(q) / t[r].apex;

    int kept = 0;
    for (int i = 1; i <= m; ++i) {
        int s = std::max<int>(Scaled(factor, t[i].start), 1);
        if (s >= n) continue;  // stretched past the signal's end: no room for it
        int e = std::min<int>(Scaled(factor, t[i].end), n);
        if (e <= s) e = s + 1;
        const int a = std::clamp<int>(Scaled(factor, t[i].apex), 1, n);
        ++kept;
        if (kept != i) t[Ix(kept)] = t[Ix(i)];
        t[kept].start = static_cast<std::uint16_t>(s);
        t[kept].end = static_cast<std::uint16_t>(e);
        t[kept].apex = static_cast<std::uint16_t>(a);
        t[kept].startLevel = state.workSignal[s];
        t[kept].endLevel = state.workSignal[e];
    }
    t.markCount = kept;
    return true;
}

MarkingSnapshot MarkingSnapshotOf(const PeakTable& t) {
    return {t.markCount, t.entries};
}

void RestoreMarking(PeakTable& t, const MarkingSnapshot& s) {
    t.markCount = s.markCount;
    t.entries = s.entries;
}

}  // namespace ks
