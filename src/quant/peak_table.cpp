#include "quant/peak_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/wide_clones.h"
#include "marking/marking.h"
#include "quant/quantitation.h"

namespace ks {
namespace {

bool IsGroupMember(char kind) {
    return kind == 'G' || kind == 'E';
}

// s[from] + ... + s[to] of points inside the signal, as adding them one by
// one in doubles gives it: every partial sum is a whole number far below
// 2^53, so summing in integers, in any order, is exact.
KS_WIDE_CLONES double SumOfPoints(const std::int16_t* s, int from, int to) {
    long long sum = 0;
    for (int p = from; p <= to; ++p) sum += s[p];
    return static_cast<double>(sum);
}

// The line taken away from points known to lie inside the signal.
template <bool magnitude>
KS_WIDE_CLONES void SubtractLineInside(std::int16_t* d, int from, int to, double base, double k,
                                       int e) {
    constexpr double kShift = 6755399441055744.0;
    for (int p = from; p <= to; ++p) {
        const double line = (k * (p - e) + kShift) - kShift;
        double v = static_cast<double>(d[p]) - base - line;
        if (magnitude) v = std::fabs(v);
        v = std::min(std::max(v, -32768.0), 32767.0);
        d[p] = static_cast<std::int16_t>(static_cast<int>(v));
    }
}

// The signal of the state with bounds kept: reads outside the array give the
// nearest stored entry, writes go only to the valid points 1..pointCount and
// are held to 16 bits.
class Signal {
  public:
    explicit Signal(WorkState& state)
        : s_(state.workSignal), n_(std::clamp(state.pointCount, 0, kMaxPoints)) {}
    int Count() const { return n_; }
    int operator[](long long k) const {
        return s_[static_cast<std::size_t>(std::clamp<long long>(k, 0, kMaxPoints))];
    }
    void Set(long long k, long long v) {
        if (k < 1 || k > n_) return;
        s_[static_cast<std::size_t>(k)] =
            static_cast<std::int16_t>(std::clamp<long long>(v, -32768, 32767));
    }

    // s[p] - b - rnd(k (p - e)) for p = from..to, as its magnitude when
    // `magnitude`: the line under a peak or a gap taken away.
    void SubtractLine(int from, int to, long long b, double k, int e, bool magnitude) {
        if (from >= 1 && to <= n_) {
            // Inside the signal: no bounds to keep per point, and the
            // arithmetic in doubles, where every value here is a whole number
            // held exactly, so the loop vectorises. |k (p - e)| is at most
            // 65535 x 32768, far inside the range where adding and taking
            // away 1.5 x 2^52 rounds it as Rnd does.
            if (magnitude)
                SubtractLineInside<true>(s_.data(), from, to, static_cast<double>(b), k, e);
            else
                SubtractLineInside<false>(s_.data(), from, to, static_cast<double>(b), k, e);
            return;
        }
        for (int p = from; p <= to; ++p) {
            const long long v = (*this)[p] - b - Rnd(k * (p - e));
            Set(p, magnitude && v < 0 ? -v : v);
        }
    }

  private:
    std::array<std::int16_t, kMaxPoints + 1>& s_;
    int n_;
};

// Slope of the line through (e, s[e]) and (f, s[f]); 0 when the two points
// coincide (a peak one point wide), where the formula would divide by zero.
double Slope(const Signal& s, int e, int f) {
    return f == e ? 0.0 : static_cast<double>(s[f] - s[e]) / (f - e);
}

// Kinds as the steps see them: a 'G' or 'E' row with no group open (no 'B'
// before it in its run) is handled as a single peak.
std::array<char, 256> EffectiveKinds(const PeakTable& t, int n) {
    std::array<char, 256> kinds{};
    bool open = false;
    for (int i = 1; i <= n; ++i) {
        char k = t[Ix(i)].kind;
        if (k != 'B' && k != 'G' && k != 'E') k = 'M';
        if (IsGroupMember(k) && !open) k = 'M';
        if (k == 'B')
            open = GroupEnd(t, i) != i;
        else if (k != 'G')
            open = false;
        kinds[Ix(i)] = k;
    }
    return kinds;
}

}  // namespace

int GroupEnd(const PeakTable& peaks, int i) {
    const int n = std::clamp(peaks.markCount, 0, kMaxPeaks);
    int last = i;
    for (int j = i + 1; j <= n; ++j) {
        if (peaks[Ix(j)].kind == 'E') return j;
        if (peaks[Ix(j)].kind != 'G') break;
        last = j;
    }
    return last;
}

void SubtractBaseline(WorkState& state) {
    PeakTable& t = state.peaks;
    Signal s(state);
    const int n = std::clamp(t.markCount, 0, kMaxPeaks);
    const int count = s.Count();
    // Without peaks there is no line to draw: the signal stays as it is.
    if (n == 0) return;
    const auto kinds = EffectiveKinds(t, n);

    for (int i = 2; i <= n; ++i) {
        if (!IsGroupMember(kinds[Ix(i)])) continue;
        t[Ix(i)].start = t[Ix(i - 1)].end;
        t[Ix(i)].startLevel = static_cast<std::int16_t>(s[t[Ix(i)].start]);
    }

    const int first = t[1].start;
    if (first != 0) {
        const int b = s[10];
        const double k = static_cast<double>(s[first] - s[10]) / first;
        s.SubtractLine(1, first - 1, b, k, 0, false);
    }

    int e = 0, b = 0;
    double k = 0.0;
    for (int i = 1; i <= n; ++i) {
        const char kind = kinds[Ix(i)];
        const int start = t[Ix(i)].start, end = t[Ix(i)].end;
        if (i > 1 && !IsGroupMember(kind)) {
            const int ge = t[Ix(i - 1)].end + 1, gf = start - 1;
            if (gf >= ge) {
                const int gb = s[ge];
                const double gk = Slope(s, ge, gf);
                s.SubtractLine(ge, gf, gb, gk, ge, false);
            }
        }
        if (kind == 'B' || kind == 'M') {
            e = start;
            b = t[Ix(i)].startLevel;
            const int f = kind == 'B' ? t[Ix(GroupEnd(t, i))].end : end;
            k = Slope(s, e, f);
        }
        const int q = IsGroupMember(kind) ? start + 1 : start;
        s.SubtractLine(q, end, b, k, e, true);
        t[Ix(i)].startLevel = static_cast<std::int16_t>(s[start]);
        t[Ix(i)].endLevel = static_cast<std::int16_t>(s[end]);
    }

    const int after = t[Ix(n)].end + 1;
    if (after <= count) {
        const int z = s[after];
        for (int p = after; p <= count; ++p) s.Set(p, s[p] - z);
    }
}

void ReconstructOffScalePeaks(WorkState& state) {
    PeakTable& t = state.peaks;
    Signal s(state);
    const int count = s.Count();
    for (int p = 1; p <= count; ++p) s.Set(p, s[p] / 10);
    ExtremumStep(state);

    const double tf = state.params.filterTimeConstant;
    const int n = std::clamp(t.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= n; ++i) {
        if (!t[Ix(i)].clipped) continue;
        t[Ix(i)].clipped = false;
        const int start = t[Ix(i)].start, end = t[Ix(i)].end;
        const long long c = Rnd(0.9 * t[Ix(i)].extremum);
        const long long c3 = c / 3;
        int p1 = 0, p2 = 0, p3 = 0, p4 = 0, stage = 0;
        for (int p = std::max(start, 1); p <= std::min(end, count) && stage < 4; ++p) {
            if (stage == 0 && s[p] >= c3) p1 = p, stage = 1;
            if (stage == 1 && s[p] >= c) p2 = p, stage = 2;
            if (stage == 2 && s[p] <= c) p3 = p, stage = 3;
            if (stage == 3 && s[p] <= c3) p4 = p, stage = 4;
        }
        // Without both flanks, or with parallel flank lines, there is no
        // crossing to put the apex at: the peak stays as divided.
        const int denominator = p4 + p2 - p3 - p1;
        if (stage < 4 || denominator == 0) continue;
        const long long apex = Rnd(static_cast<double>(p2 - p1) * (p4 - p1) / denominator + p1);
        if (apex < start || apex > end) continue;
        const double sigma1 = (apex - start) * 0.25, sigma2 = (end - apex) * 0.25;
        const double a1 = s[p2] / std::exp(-std::pow(p2 - apex, 2) * 0.5 / (sigma1 * sigma1));
        const double a2 = s[p3] / std::exp(-std::pow(apex - p3, 2) * 0.5 / (sigma2 * sigma2));
        const double amplitude = (a1 + a2) * 0.5 * 1.09;
        if (!std::isfinite(amplitude)) continue;
        const long long a = Rnd(amplitude);
        t[Ix(i)].apex = static_cast<std::uint16_t>(apex);
        for (long long p = start + 1; p <= apex; ++p)
            s.Set(p,
                  std::min<long long>(
                      Rnd(a * std::exp(-std::pow(p - apex, 2) / sigma1 * 0.05 / 500 * tf)), 32767));
        for (long long p = apex + 1; p <= end - 1; ++p)
            s.Set(p, std::min<long long>(
                         Rnd(a * std::exp(-std::pow(p - apex, 2) / sigma2 * 0.025 / 500 * tf)),
                         32767));
    }
    state.header.gainExponent = static_cast<std::uint8_t>(state.header.gainExponent + 1);
    state.view.magnification *= 10.0;
}

void ComputeAreas(WorkState& state) {
    ExtremumStep(state);
    PeakTable& t = state.peaks;
    Signal s(state);
    const int n = std::clamp(t.markCount, 0, kMaxPeaks);
    const int count = s.Count();
    const bool divide = state.params.areaMethod == AreaMethod::Deconvolution;
    const auto kinds = EffectiveKinds(t, n);

    auto plainSum = [&](int i) {
        return SumOfPoints(state.workSignal.data(), std::max<int>(t[Ix(i)].start, 1),
                           std::min<int>(t[Ix(i)].end, count));
    };

    int groupFirst = 0, groupLast = 0;
    double pool = 0;
    for (int i = 1; i <= n; ++i) {
        const char kind = kinds[Ix(i)];
        if (!divide || kind == 'M') {
            t[Ix(i)].area = plainSum(i);
            continue;
        }
        if (kind == 'B') {
            groupFirst = i;
            groupLast = GroupEnd(t, i);
            pool = 0;
        }
        const int start = t[Ix(i)].start, end = t[Ix(i)].end;
        const int startLevel = t[Ix(i)].startLevel;
        int rise = t[Ix(i)].endLevel - startLevel;
        if (rise == 0) rise = 1;
        const double d = end == start ? 0.0 : static_cast<double>(rise) / (end - start);
        double area = 0;
        for (int p = std::max(start, 1); p <= std::min(end, count); ++p) {
            const double y = startLevel + d * (p - start);
            const long long v = Trunc(s[p] - y);
            area += v < 0 ? 0 : v;
            pool += y;
        }
        t[Ix(i)].area = area;
        if (i == groupLast) {
            double total = 0;
            for (int j = groupFirst; j <= groupLast; ++j) total += t[Ix(j)].area;
            if (total == 0) total = 1;
            for (int j = groupFirst; j <= groupLast; ++j)
                t[Ix(j)].area += pool * t[Ix(j)].area / total;
        }
    }

    t.totalArea = 0;
    for (int i = 1; i <= n; ++i) {
        if (t[Ix(i)].area < 0) t[Ix(i)].area = 0;
        t.totalArea += t[Ix(i)].area;
    }
}

}  // namespace ks
