#include "core/numbers.h"
#include "marking/marking.h"

namespace ks {

namespace {

// Splits group b..e wherever the valley before a member lies below the line
// from the group's first start to its last end. The line is drawn once, from
// the levels as they stand, and is not redrawn after a split.
void ValleyCheck(PeakTable& t, int b, int e) {
    const int run = static_cast<int>(t[e].end) - static_cast<int>(t[b].start);
    // A group whose last end coincides with its first start (only in
    // hand-made or file marks) gets a flat line instead of a division by 0.
    const double slope =
        run == 0 ? 0.0 : static_cast<double>(t[e].endLevel - t[b].startLevel) / run;
    for (int j = b + 1; j <= e; ++j) {
        const int dx = static_cast<int>(t[j].start) - static_cast<int>(t[b].start);
        const long long line = Rnd(slope * dx + t[b].startLevel);
        if (t[j].startLevel >= line) continue;
        if (t[j].kind == 'G')
            t[j].kind = 'B';
        else if (t[j].kind == 'E')
            t[j].kind = 'M';
        t[j - 1].kind = t[j - 1].kind == 'G' ? 'E' : 'M';
    }
}

}  // namespace

void ClassifyGroups(PeakTable& t) {
    const int n = t.markCount;
    for (int i = 1; i <= n; ++i) t[i].kind = 'M';
    // Peaks touch when the next starts less than 2 points after the previous
    // ends; the fields are unsigned, so overlaps need the signed difference.
    for (int i = 2; i <= n; ++i)
        if (static_cast<int>(t[i].start) - static_cast<int>(t[i - 1].end) < 2) t[i].kind = 'G';
    for (int i = 2; i <= n; ++i) {
        if (t[i].kind == 'G' && (t[i - 1].kind == 'M' || t[i - 1].kind == 'E')) t[i - 1].kind = 'B';
        if (t[i - 1].kind == 'G' && t[i].kind == 'M') t[i - 1].kind = 'E';
        if (t[i].kind == 'G' && i == n) t[i].kind = 'E';
    }
    for (int j = 1; j <= n; ++j) {
        if (t[j].kind != 'B') continue;
        int e = j + 1;
        while (e <= n && t[e].kind != 'E') ++e;
        if (e > n) break;
        ValleyCheck(t, j, e);
        j = e;
    }
}

}  // namespace ks
