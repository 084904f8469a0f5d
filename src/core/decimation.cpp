#include "core/decimation.h"

#include <cmath>

#include "core/numbers.h"

namespace ks {
namespace {

// Visits the groups of one block that lie wholly within its `count` words and
// whose output index falls in 1..32768. Groups never span two blocks; the
// first 20 div w outputs of block 0 belong to the header and are dropped.
template <typename Store>
void ForEachGroup(int w, int b, const std::int16_t* block, int count, Store store) {
    if (w < 1) w = 1;
    const int perBlock = kBlockWords / w;
    const int headerPoints = 20 / w;
    if (count > kBlockWords) count = kBlockWords;
    const long long base = static_cast<long long>(b) * perBlock - headerPoints;
    for (int j = 1; j <= perBlock && j * w <= count; ++j) {
        const long long i = base + j;
        if (i < 1) continue;
        if (i > kMaxPoints) break;
        store(static_cast<int>(i), block + static_cast<std::ptrdiff_t>(j - 1) * w);
    }
}

}  // namespace

double CombineGroup(const std::int16_t* group, int w) {
    if (w <= 2) return group[w < 1 ? 0 : w - 1];
    int lo = 0, hi = 0;
    for (int k = 1; k < w; ++k) {
        if (group[k] < group[lo]) lo = k;
        if (group[k] > group[hi]) hi = k;
    }
    // All samples equal: both scans stop at the first one.
    if (lo == hi) hi = lo + 1;
    long long sum = 0;
    for (int k = 0; k < w; ++k)
        if (k != lo && k != hi) sum += group[k];
    return static_cast<double>(sum) / (w - 2);
}

void DecimateBlock(std::array<std::int16_t, kMaxPoints + 1>& signal, int w, int b,
                   const std::int16_t* block, int count) {
    ForEachGroup(w, b, block, count, [&](int i, const std::int16_t* group) {
        signal[i] = ClampTrunc16(CombineGroup(group, w < 1 ? 1 : w));
    });
}

void SubtractBlock(std::array<std::int16_t, kMaxPoints + 1>& signal, int w, int b,
                   const std::int16_t* block, int count) {
    ForEachGroup(w, b, block, count, [&](int i, const std::int16_t* group) {
        double value = CombineGroup(group, w < 1 ? 1 : w);
        if (value < -32768.0) value = -32768.0;
        if (value > 32767.0) value = 32767.0;
        // The difference wraps on 16 bits, as the stored point always has.
        const long long diff = static_cast<long long>(std::trunc(signal[i] - value));
        signal[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(diff & 0xFFFF));
    });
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
    for (int p = 1; p <= pointCount; ++p) signal[p] = ClampTrunc16(signal[p] - z);
}

}  // namespace ks
