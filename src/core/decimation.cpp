#include "core/decimation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/numbers.h"

namespace ks {
namespace {

// The groups of one block that lie wholly within its `count` words and whose
// output index i = base + j falls in 1..32768. Groups never span two blocks;
// the first 20 div w outputs of block 0 belong to the header and are dropped.
struct GroupRange {
    int first = 1, last = 0;
    long long base = 0;
};

GroupRange RangeOf(int w, int b, int count) {
    GroupRange r;
    const int perBlock = kBlockWords / w;
    if (count > kBlockWords) count = kBlockWords;
    if (count < 0) count = 0;
    r.base = static_cast<long long>(b) * perBlock - 20 / w;
    r.first = static_cast<int>(std::max<long long>(1, 1 - r.base));
    r.last = static_cast<int>(std::min<long long>({perBlock, count / w, kMaxPoints - r.base}));
    return r;
}

// The trimmed mean drops one sample of the smallest and one of the largest
// value. Which occurrence is dropped does not change the sum, and when all
// samples are equal dropping the first and the second leaves the same sum,
// so the sum less the two extreme values is the whole rule.
template <int W>
int TrimmedSum(const std::int16_t* g, int w) {
    const int n = W > 0 ? W : w;
    if constexpr (W == 4 || W == 8 || W == 16) {
        // These widths vectorise across groups with 16-bit compares.
        int sum = g[0];
        std::int16_t lo = g[0], hi = g[0];
        for (int k = 1; k < W; ++k) {
            sum += g[k];
            lo = std::min(lo, g[k]);
            hi = std::max(hi, g[k]);
        }
        return sum - lo - hi;
    }
    int sum = g[0], lo = g[0], hi = g[0];
    for (int k = 1; k < n; ++k) {
        // Branch-free minimum and maximum: noisy samples defeat prediction.
        const int v = g[k];
        sum += v;
        const int dl = v - lo, dh = v - hi;
        lo += dl & (dl >> 31);
        hi += dh & ~(dh >> 31);
    }
    return sum - lo - hi;
}

// W > 0: the width known when compiling, so the group loop unrolls.
template <int W>
void Decimate(std::int16_t* out, int w, const GroupRange& r, const std::int16_t* block) {
    if (W > 0) w = W;
    for (int j = r.first; j <= r.last; ++j) {
        const std::int16_t* g = block + static_cast<std::ptrdiff_t>(j - 1) * w;
        // Integer division truncates toward zero like the real one, and a
        // mean of 16-bit samples is always within 16 bits.
        out[r.base + j] =
            w <= 2 ? g[w - 1] : static_cast<std::int16_t>(TrimmedSum<W>(g, w) / (w - 2));
    }
}

template <int... Ws>
void DecimateFor(std::int16_t* out, int w, const GroupRange& r, const std::int16_t* block,
                 std::integer_sequence<int, Ws...>) {
    const bool done = ((w == Ws + 1 ? (Decimate<Ws + 1>(out, w, r, block), true) : false) || ...);
    if (!done) Decimate<0>(out, w, r, block);
}

}  // namespace

double CombineGroup(const std::int16_t* group, int w) {
    if (w < 1) w = 1;
    if (w <= 2) return group[w - 1];
    return static_cast<double>(TrimmedSum<0>(group, w)) / (w - 2);
}

void DecimateBlock(std::array<std::int16_t, kMaxPoints + 1>& signal, int w, int b,
                   const std::int16_t* block, int count) {
    if (w < 1) w = 1;
    const GroupRange r = RangeOf(w, b, count);
    if (r.first > r.last) return;
    DecimateFor(signal.data(), w, r, block, std::make_integer_sequence<int, 16>{});
}

void SubtractBlock(std::array<std::int16_t, kMaxPoints + 1>& signal, int w, int b,
                   const std::int16_t* block, int count) {
    if (w < 1) w = 1;
    const GroupRange r = RangeOf(w, b, count);
    for (int j = r.first; j <= r.last; ++j) {
        double value = CombineGroup(block + static_cast<std::ptrdiff_t>(j - 1) * w, w);
        if (value < -32768.0) value = -32768.0;
        if (value > 32767.0) value = 32767.0;
        auto& point = signal[static_cast<std::size_t>(r.base + j)];
        // The difference wraps on 16 bits, as the stored point always has.
        const long long diff = static_cast<long long>(std::trunc(point - value));
        point = static_cast<std::int16_t>(static_cast<std::uint16_t>(diff & 0xFFFF));
    }
}

long long PointsWithin(int w, long long words) {
    if (w < 1) w = 1;
    if (words <= 0) return 0;
    const long long perBlock = kBlockWords / w;
    const long long full = words / kBlockWords;
    const long long rest = words % kBlockWords;
    const long long points = full * perBlock + rest / w - 20 / w;
    return points < 0 ? 0 : points;
}

void OffsetCorrect(std::array<std::int16_t, kMaxPoints + 1>& signal, int pointCount) {
    // Without an eighth point there is no zero to take: the signal stays as
    // decimated.
    if (pointCount < 8) return;
    if (pointCount > kMaxPoints) pointCount = kMaxPoints;
    const int z = signal[8];
    // Whole numbers: limiting is all the truncation there is to do.
    for (int p = 1; p <= pointCount; ++p)
        signal[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(
            std::clamp(signal[static_cast<std::size_t>(p)] - z, -32768, 32767));
}

}  // namespace ks
