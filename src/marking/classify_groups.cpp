#include "core/numbers.h"
#include "marking/marking.h"

namespace ks {

namespace {

// Splits group b..e wherever the valley before a member lies below the line
// from the group's first start to its last end. The line is drawn once, from
// the levels as they stand, and is not redrawn after a split.
void ValleyCheck(PeakTable& t, int b, int e) {
    const int run = static_cast<int>(t.end[e]) - static_cast<int>(t.start[b]);
    // A group whose last end coincides with its first start (only in
    // hand-made or file marks) gets a flat line instead of a division by 0.
    const double slope =
        run == 0 ? 0.0 : static_cast<double>(t.endLevel[e] - t.startLevel[b]) / run;
    for (int j = b + 1; j <= e; ++j) {
        const int dx = static_cast<int>(t.start[j]) - static_cast<int>(t.start[b]);
        const long long line = Rnd(slope * dx + t.startLevel[b]);
        if (t.startLevel[j] >= line) continue;
        if (t.kind[j] == 'G')
            t.kind[j] = 'B';
        else if (t.kind[j] == 'E')
            t.kind[j] = 'M';
        t.kind[j - 1] = t.kind[j - 1] == 'G' ? 'E' : 'M';
    }
}

}  // namespace

void ClassifyGroups(PeakTable& t) {
    const int n = t.markCount;
    for (int i = 1; i <= n; ++i) t.kind[i] = 'M';
    // Peaks touch when the next starts less than 2 points after the previous
    // ends; the fields are unsigned, so overlaps need the signed difference.
    for (int i = 2; i <= n; ++i)
        if (static_cast<int>(t.start[i]) - static_cast<int>(t.end[i - 1]) < 2) t.kind[i] = 'G';
    for (int i = 2; i <= n; ++i) {
        if (t.kind[i] == 'G' && (t.kind[i - 1] == 'M' || t.kind[i - 1] == 'E')) t.kind[i - 1] = 'B';
        if (t.kind[i - 1] == 'G' && t.kind[i] == 'M') t.kind[i - 1] = 'E';
        if (t.kind[i] == 'G' && i == n) t.kind[i] = 'E';
    }
    for (int j = 1; j <= n; ++j) {
        if (t.kind[j] != 'B') continue;
        int e = j + 1;
        while (e <= n && t.kind[e] != 'E') ++e;
        if (e > n) break;
        ValleyCheck(t, j, e);
        j = e;
    }
}

}  // namespace ks
