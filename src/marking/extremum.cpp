#include <algorithm>
#include <cstdint>

#include "core/numbers.h"
#include "core/wide_clones.h"
#include "marking/marking.h"

namespace ks {

namespace {
// The first point of the largest (or smallest) value of s[first..last]: the
// value in a pass that vectorises, then its first place.
template <bool largest>
KS_WIDE_CLONES int FirstExtremum(const std::int16_t* s, int first, int last) {
    std::int16_t m = s[first];
    for (int k = first + 1; k <= last; ++k) m = largest ? std::max(m, s[k]) : std::min(m, s[k]);
    int k = first;
    while (s[k] != m) ++k;
    return k;
}
}  // namespace

void ExtremumStep(WorkState& state, bool keepNames) {
    PeakTable& t = state.peaks;
    const auto& s = state.workSignal;
    // Marks read from a file need not lie within this recording (another
    // decimation width, a shortened recording). The signal array is read as
    // it stands up to its end, points past pointCount included (they hold
    // what the decimation left there); a peak with nothing of it inside the
    // array keeps its old values.
    const int n = kMaxPoints;
    keepNames = keepNames || state.viewMode == ViewMode::TableBuilt;
    const bool chord = state.params.markingMethod == MarkingMethod::AutoPlus;
    for (int i = 1; i <= t.markCount; ++i) {
        if (!keepNames) t[i].substance.assign(1, '?');
        const int first = std::max<int>(t[i].start, 1);
        const int last = std::min<int>(t[i].end, n);
        if (first > last) continue;
        t[i].startLevel = s[first];
        t[i].endLevel = s[last];
        bool positive;
        if (chord) {
            // The chord's mean over equally spaced points is the mean of its
            // ends, so the signal lies above it on the whole when its sum
            // does; exact in integers.
            long long sum = 0;
            for (int k = first; k <= last; ++k) sum += s[Ix(k)];
            const long long count = last - first + 1;
            positive = 2 * sum >= count * (t[i].startLevel + t[i].endLevel);
        } else {
            const int m = static_cast<int>(Rnd((first + last) / 2.0));
            const int lower = std::min(t[i].startLevel, t[i].endLevel);
            positive = lower < s[m];
        }
        const int apex = positive ? FirstExtremum<true>(s.data(), first, last)
                                  : FirstExtremum<false>(s.data(), first, last);
        t[i].apex = static_cast<std::uint16_t>(apex);
        t[i].extremum = s[apex];
    }
}

}  // namespace ks
