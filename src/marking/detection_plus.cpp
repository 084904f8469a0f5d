#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <cstdint>

#include "core/cp1251.h"
#include "core/numbers.h"
#include "marking/marking.h"

namespace ks {

namespace {

// Multiples of the differences' spread: a start well clear of the noise, and
// a flat band that holds most noise steps.
constexpr double kStartSpreads = 4.0;
constexpr double kFlatSpreads = 1.5;
// A spread below half a unit is the quantisation of an all but noiseless
// signal; thresholds are kept from falling to 0 there.
constexpr double kLeastSpread = 0.5;
constexpr int kLeastRun = 3;
// A long tail is shallow enough to end the peak once its fall is this share
// of the peak's steepest; what lies beyond is about as small a share of the
// tail's area (an exponential tail of the demo series loses about 0.5 %).
constexpr double kTailShare = 0.004;
// The noise is judged in blocks of this many differences; the quiet
// quarter of the blocks is the baseline, the rest hold peaks and drift.
constexpr int kNoiseBlock = 16;
constexpr double kQuietShare = 0.25;
// For normal noise that quantile of blocks of 16 lies at 0.836 of the
// deviation (found by simulation, independent of the lag).
constexpr double kQuietBias = 0.836;
}  // namespace

NoiseThresholds ComputeNoiseThresholds(WorkState& state) {
    const DetectionThresholds base = ComputeDetectionThresholds(state);
    NoiseThresholds th;
    th.gain = base.gain;
    th.gainValid = base.gainValid;
    th.minWidth = base.minWidth;
    th.half = std::clamp(base.minWidth / 4, 2, 250);
    th.flatRun = std::max(kLeastRun, base.minWidth);

    // Per block: the mean difference (the drift there) and the mean distance
    // of the differences from it, which for normal noise is sqrt(2 / pi) of
    // its deviation. A block of a peak's flank spreads wide, so a low
    // quantile over the blocks is the noise of the baseline; the median of
    // the block means is the drift of the run.
    const auto& s = state.workSignal;
    const int n = std::clamp(state.pointCount, 0, kMaxPoints);
    const int h = th.half;
    const int first = h + 1, last = n - h - 1;  // steps k with both points inside
    const int count = last - first + 1;
    if (count >= 8) {
        const int block = std::clamp(count / 8, 8, kNoiseBlock);
        std::vector<double> means, spreads;
        means.reserve(static_cast<std::size_t>(count / (2 * block) + 2));
        spreads.reserve(means.capacity());
        int d[kNoiseBlock];
        // Some 256 blocks spread over the run read the noise well enough; a
        // short run gives every other block.
        const int stride = std::max(2 * block, count / 256);
        for (int from = first; from + block - 1 <= last; from += stride) {
            long long sum = 0;
            for (int j = 0; j < block; ++j) {
                d[j] = s[Ix(from + j + h + 1)] - s[Ix(from + j - h)];
                sum += d[j];
            }
            // Distances from the mean in units of 1 / block, in integers.
            long long dev = 0;
            for (int j = 0; j < block; ++j)
                dev += std::llabs(block * static_cast<long long>(d[j]) - sum);
            means.push_back(static_cast<double>(sum) / block);
            spreads.push_back(static_cast<double>(dev) / (static_cast<double>(block) * block) *
                              1.2533141373155);
        }
        auto quantile = [](std::vector<double>& v, double q) {
            const auto at = v.begin() + static_cast<std::ptrdiff_t>(q * (v.size() - 1));
            std::nth_element(v.begin(), at, v.end());
            return *at;
        };
        th.center = quantile(means, 0.5);
        th.sigma = quantile(spreads, kQuietShare) / kQuietBias;
    }
    th.sigma = std::max(th.sigma, kLeastSpread);
    th.startSlope = kStartSpreads * th.sigma;
    th.endSlope = kFlatSpreads * th.sigma;
    return th;
}

bool DetectWithNoiseThresholds(const WorkState& state, const NoiseThresholds& th, double upMin,
                               PeakTable& t) {
    const auto& s = state.workSignal;
    const int n = std::clamp(state.pointCount, 0, kMaxPoints);
    const int h = th.half;
    t.markCount = 0;

    // Integer bounds on the integer differences, as DetectPeaks keeps them.
    auto below = [](double x) { return static_cast<int>(std::clamp(std::floor(x), -1e6, 1e6)); };
    auto above = [](double x) { return static_cast<int>(std::clamp(std::ceil(x), -1e6, 1e6)); };
    const int riseAbove = below(th.center + th.startSlope);  // d > riseAbove: a steep rise
    const int flatAbove = below(th.center + th.endSlope);    // d > flatAbove: still rising
    const int fallBelow = above(th.center - th.endSlope);    // d < fallBelow: falling
    const int dropBelow = above(th.center - th.startSlope);  // d < dropBelow: a steep fall

    enum class Phase { Idle, Rising, Plateau, Falling };
    Phase phase = Phase::Idle;
    int p = 1;
    int start = 0, riseFrom = 0, flat = 0, shallow = 0, firstShallow = 0, persist = kLeastRun;
    int lastEnd = 0;
    // The level where the signal was last flat: the foot of a rise from the
    // baseline, or a plateau.
    int flatLevel = n >= 1 ? s[Ix(1)] : 0;
    bool plateaued = false;  // the present peak's rise turned flat
    // The steepest fall of the peak so far, and the step above which its tail
    // counts as shallow: a fall of less than kTailShare of the steepest.
    int deepest = 0, tailAbove = 0;
    auto TailBound = [&](int d) { return below(th.center - kTailShare * (th.center - d)); };

    // Takes start..end as a peak when high and wide enough; false when the
    // table is full and marking stops.
    auto finish = [&](int end) {
        lastEnd = end;
        if (end - start < th.minWidth) return true;
        // The highest value first (a loop the compiler widens), then its
        // first point.
        std::int16_t top = s[Ix(start)];
        for (int i = start + 1; i <= end; ++i) top = std::max(top, s[Ix(i)]);
        int apex = start;
        while (s[Ix(apex)] != top) ++apex;
        const std::int16_t startLevel = s[Ix(start)], endLevel = s[Ix(end)];
        // A rise to a plateau is a peak when it falls back at least halfway to
        // where it rose from, and not deeper below that than the plateau
        // stands above it; else it was a step of the baseline (a drift up, a
        // step before a dip). So is a peak still falling at the end of the
        // recording that has not come halfway back down. The rise was from
        // the point before the start when that is lower (out of a valley in
        // a single point).
        const int foot = std::min(startLevel, s[Ix(std::max(start - 1, 1))]);
        if ((plateaued || end == n) && 2 * (top - endLevel) < top - foot) return true;
        if (plateaued && foot - endLevel > top - foot) return true;
        // The height is that above the chord between the boundaries, the
        // peak's own baseline: a bump on a falling tail stands above its lower
        // boundary by much of the tail's fall.
        const double slope = static_cast<double>(endLevel - startLevel) / (end - start);
        const double mvPerUnit = 10000.0 / 2097152.0 * th.gain;
        auto above = [&](int i) {
            return (s[Ix(i)] - startLevel - slope * (i - start)) * mvPerUnit >= upMin;
        };
        // The highest point mostly stands highest above the chord too.
        if (!above(apex)) {
            int i = start + 1;
            while (i < end && !above(i)) ++i;
            if (i >= end) return true;
        }
        if (p > kMaxPeaks) return false;
        t[Ix(p)].start = static_cast<std::uint16_t>(start);
        t[Ix(p)].end = static_cast<std::uint16_t>(end);
        t[Ix(p)].apex = static_cast<std::uint16_t>(apex);
        t[Ix(p)].extremum = s[Ix(apex)];
        t[Ix(p)].startLevel = startLevel;
        t[Ix(p)].endLevel = endLevel;
        ++p;
        return true;
    };
    auto step = [&](int k) { return s[Ix(k + h + 1)] - s[Ix(k - h)]; };
    const int kLast = n - h - 1;
    auto rise = [&](int from) {
        start = std::max({from, lastEnd + 1, 1});
        riseFrom = start;
        flat = 0;
        plateaued = false;
        phase = Phase::Rising;
    };
    auto fall = [&](int k) {
        // The shallow run that ends a fall lasts a few points, longer for a
        // peak that took long to rise, so a flat step on its flank stays in it.
        persist = std::max({kLeastRun, th.minWidth / 2, (k - riseFrom) / 4});
        deepest = step(k);
        tailAbove = TailBound(deepest);
        shallow = 0;
        phase = Phase::Falling;
    };

    // Where the peak after a valley starts: beside it, unless the rise out
    // of it slows down and then steepens again, each by as much as starts a
    // peak, while still below the level where the signal was last flat. That
    // first rise was the recovery of a dip under the baseline (a system
    // peak), and the peak starts where the rise was slowest; above the
    // baseline it is a shoulder of the peak and stays in it.
    auto RiseOutOf = [&](int valley) {
        const int first = std::clamp(valley + h, h + 1, kLast);
        int most = step(first), least = 0, slowest = 0;
        bool slowing = false;
        for (int j = first + 1; j <= kLast; ++j) {
            const int d = step(j);
            if (d <= flatAbove) break;  // one front up to the top
            if (!slowing) {
                most = std::max(most, d);
                slowing = most - d > th.startSlope;
                least = d;
                slowest = j;
            } else if (d < least) {
                least = d;
                slowest = j;
            } else if (d - least > th.startSlope) {
                return s[Ix(slowest)] < flatLevel ? slowest : valley + 1;
            }
        }
        return valley + 1;
    };

    // Step k is the difference across k-h .. k+h+1, centred on k -> k+1.
    bool full = false;
    for (int k = h + 1; k <= kLast && !full; ++k) {
        // The long stretches of baseline, and of steady falls, in tight loops.
        if (phase == Phase::Idle) {
            // Eight steps at a time, which the compiler does side by side.
            while (k + 7 <= kLast) {
                int any = 0;
                for (int j = 0; j < 8; ++j) any |= step(k + j) > riseAbove;
                if (any) break;
                k += 8;
            }
            while (k <= kLast && step(k) <= riseAbove) ++k;
            if (k > kLast) break;
        } else if (phase == Phase::Rising) {
            const int from = k;
            while (k <= kLast && step(k) > flatAbove) ++k;
            if (k > from) flat = 0;
            if (k > kLast) break;
        } else if (phase == Phase::Falling && shallow == 0) {
            for (; k <= kLast; ++k) {
                const int f = step(k);
                if (f >= fallBelow || f > tailAbove) break;
                if (f < deepest) {
                    deepest = f;
                    tailAbove = TailBound(deepest);
                }
            }
            if (k > kLast) break;
        }
        const int d = step(k);
        switch (phase) {
            case Phase::Idle:
            case Phase::Plateau:
                if (d > riseAbove) {
                    // A rise steep enough to see began where the signal
                    // left the flat band, maybe well before: back to the
                    // nearest few flat steps in a row.
                    int j = k - 1, flatSteps = 0;
                    for (; j > h && j > lastEnd && flatSteps < kLeastRun; --j)
                        flatSteps = step(j) > flatAbove ? 0 : flatSteps + 1;
                    rise(j + flatSteps);
                    flatLevel = s[Ix(start)];
                    break;
                }
                if (phase == Phase::Idle) break;
                // A rise after a flat run is a new peak (above): what rose
                // before it never fell and is not one. A steep fall is the
                // plateau's own (a peak cut off flat at its top), and so is
                // a fall that lasts (the rounded top of a broad peak); noise
                // is neither.
                if (d < fallBelow) {
                    if (d < dropBelow || ++shallow > kLeastRun) fall(k);
                } else {
                    shallow = 0;
                }
                break;
            case Phase::Rising:
                if (d > flatAbove)
                    flat = 0;
                else if (d < fallBelow)
                    fall(k);
                else if (++flat >= th.flatRun) {
                    phase = Phase::Plateau;
                    plateaued = true;
                    flatLevel = s[Ix(k)];
                    shallow = 0;
                }
                break;
            case Phase::Falling:
                if (d > riseAbove) {
                    // A valley: the peak ends at its lowest point and the next
                    // one starts beside it.
                    int valley = std::max(start + 1, k - h);
                    for (int i = valley + 1; i <= k + h; ++i)
                        if (s[Ix(i)] < s[Ix(valley)]) valley = i;
                    full = !finish(valley);
                    rise(RiseOutOf(valley));
                } else if (d >= fallBelow || d > tailAbove) {
                    if (shallow++ == 0) firstShallow = k;
                    if (shallow >= persist) {
                        full = !finish(std::min(firstShallow + h, n));
                        phase = Phase::Idle;
                    }
                } else {
                    shallow = 0;
                    if (d < deepest) {
                        deepest = d;
                        tailAbove = TailBound(deepest);
                    }
                }
                break;
        }
    }
    // A peak still falling when the recording ends was seen whole enough to
    // be marked up to the last point (once it has come halfway back down).
    if (!full && phase == Phase::Falling) full = !finish(n);
    t.markCount = p - 1;
    return !full;
}

void DetectPeaksPlus(WorkState& state, Prompts& prompts) {
    const NoiseThresholds th = ComputeNoiseThresholds(state);
    if (!th.gainValid) {
        prompts.Warning("Недопустимый масштаб сигнала (множитель "_cp +
                        IntText(state.header.gainMultiplier) + ", порядок "_cp +
                        IntText(state.header.gainExponent) +
                        "). Пороги обнаружения рассчитаны для масштаба 1."_cp);
    }
    state.markingLimitNote.clear();
    PeakTable& t = state.peaks;
    if (!DetectWithNoiseThresholds(state, th, state.params.upMin, t)) {
        state.markingLimitNote = MarkingLimitText(state, t[kMaxPeaks].end);
        prompts.Warning(state.markingLimitNote);
    }
    ClassifyGroups(t);
}

}  // namespace ks
