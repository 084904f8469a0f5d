#include "marking/archive_marking.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/numbers.h"
#include "marking/marking.h"
#include "marking/marking_archive.h"

namespace ks {
namespace {

// An archived time (hundredths of a second) as a point of the current signal.
int PointOf(const WorkState& state, long long hundredths) {
    const double w = std::max(state.decimationWidth, 1);
    const long long p = Rnd(static_cast<double>(hundredths) * 0.01 / w * state.samplingFrequency);
    return static_cast<int>(std::clamp<long long>(p, 0, 65535));
}

// Signal value at a point; archived points need not lie inside the signal.
std::int16_t SignalAt(const WorkState& state, int point) {
    const int n = std::clamp(state.pointCount, 0, kMaxPoints);
    return point >= 1 && point <= n ? state.workSignal[Ix(point)] : std::int16_t{0};
}

void PutArchivedPeak(WorkState& state, int slot, const MarkingArchivePeak& line) {
    PeakTable& t = state.peaks;
    const auto i = Ix(slot);
    t[i].start = static_cast<std::uint16_t>(PointOf(state, line.startTime));
    t[i].apex = static_cast<std::uint16_t>(PointOf(state, line.apexTime));
    t[i].end = static_cast<std::uint16_t>(PointOf(state, line.endTime));
    t[i].startLevel = SignalAt(state, t[i].start);
    t[i].endLevel = SignalAt(state, t[i].end);
    t[i].area = line.height;
    t[i].kind = line.kind;
}

// Fills the marking from a record; `keepBeyondEnd` keeps peaks that end
// after the last point (they still serve as a template).
void FillFromRecord(WorkState& state, const MarkingArchiveRecord& rec, bool keepBeyondEnd) {
    int c = 0;
    for (const MarkingArchivePeak& line : rec.peaks) {
        if (c == kMaxPeaks) break;
        if (!keepBeyondEnd && PointOf(state, line.endTime) > state.pointCount) break;
        PutArchivedPeak(state, ++c, line);
    }
    state.peaks.markCount = c;
}

// Drops the first peak that ends beyond the signal and all after it.
void DropBeyondEnd(WorkState& state) {
    PeakTable& t = state.peaks;
    for (int i = 1; i <= t.markCount; ++i) {
        if (t[Ix(i)].end > state.pointCount) {
            t.markCount = i - 1;
            return;
        }
    }
}

}  // namespace

bool ArchiveMarking(WorkState& state) {
    const MarkingArchiveRecord rec = ReadMarkingArchiveRecord(state);
    FillFromRecord(state, rec, state.params.markingMethod == MarkingMethod::Combined);
    return rec.found;
}

bool CombinedMarking(WorkState& state, Prompts& prompts) {
    bool needsAdjustment = false;
    const MarkingArchiveRecord rec = ReadMarkingArchiveRecord(state);
    FillFromRecord(state, rec, true);
    PeakTable& t = state.peaks;
    if (t.markCount < state.params.referencePeak) {
        // The archive marking stays as the result; archived peaks beyond this
        // signal's end would point outside it.
        DropBeyondEnd(state);
        return false;
    }

    // Archived peaks for slots that detection does not reach (see below).
    const PeakTable archived = t;
    DetectPeaks(state, prompts);
    const PeakTable detected = t;
    const int n = detected.markCount;

    if (!rec.found) {
        t.markCount = 0;
    } else if (n == 0) {
        t.markCount = 0;
        needsAdjustment = true;
    } else {
        int c = 0;
        int j = 1;
        std::size_t k = 0;
        bool lastUsed = false;
        while (k < rec.peaks.size() && c < kMaxPeaks) {
            const MarkingArchivePeak& line = rec.peaks[k++];
            ++c;
            const int expected = PointOf(state, line.apexTime);
            int best = j;
            for (int m = j + 1; m <= n; ++m)
                if (std::abs(detected[Ix(m)].apex - expected) <
                    std::abs(detected[Ix(best)].apex - expected))
                    best = m;
            j = best;
            bool taken = false;
            for (int s = 1; s < c && !taken; ++s) taken = t[Ix(s)].apex == detected[Ix(j)].apex;
            if (taken) {
                // The slot keeps what detection put there. Past the detected
                // peaks there is nothing of detection's: the archived peak of
                // the line stands in, kept within the signal.
                if (c > n) {
                    const auto i = Ix(c);
                    const int last = std::max(std::clamp(state.pointCount, 0, kMaxPoints), 1);
                    t[i].start =
                        static_cast<std::uint16_t>(std::clamp<int>(archived[i].start, 1, last));
                    t[i].end =
                        static_cast<std::uint16_t>(std::clamp<int>(archived[i].end, 1, last));
                    t[i].apex =
                        static_cast<std::uint16_t>(std::clamp<int>(archived[i].apex, 1, last));
                    t[i].kind = archived[i].kind;
                    t[i].area = archived[i].area;
                }
                continue;
            }
            const auto i = Ix(c);
            const auto d = Ix(j);
            static_cast<PeakShape&>(t[i]) = detected[d];  // the kind stays the archive's
            t[i].kind = line.kind;
            if (j == n) {
                lastUsed = true;
                break;
            }
        }
        t.markCount = c;
        if (lastUsed) {
            // Archived peaks left without a detected one: the rest of the
            // record, counting the header line that closes it.
            const std::size_t rest = rec.peaks.size() - k + (rec.endedByHeader ? 1 : 0);
            if (rest >= 2) needsAdjustment = true;
        }
    }

    ExtremumStep(state);
    for (int i = 1; i < t.markCount; ++i)
        if (t[Ix(i)].apex > t[Ix(i + 1)].apex) needsAdjustment = true;
    return needsAdjustment;
}

}  // namespace ks
