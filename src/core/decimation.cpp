#include "core/decimation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/numbers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ks {
namespace {

// Block 0 begins with the 20 header words of the file.
constexpr int kHeadWords = 20;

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

#if defined(__SSE2__)
inline __m128i Low32(__m128i v) {
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}
inline __m128i High32(__m128i v) {
    return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

// Four trimmed sums of six 16-bit samples (at most 6 x 32768 in size)
// divided by 6 and cut toward zero, as the integer division does. |x| / 6
// has a fraction of 0, 1/6, ..., 5/6; its single-precision product with 1/6
// is within far less than 1/12 of it, so adding 1/12 and cutting gives the
// whole part; the sign is put back after.
inline __m128i SixthTowardZero(__m128i x) {
    const __m128i sign = _mm_srai_epi32(x, 31);
    const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
    const __m128 f = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(magnitude), _mm_set1_ps(1.0f / 6)),
                                _mm_set1_ps(1.0f / 12));
    const __m128i q = _mm_cvttps_epi32(f);
    return _mm_sub_epi32(_mm_xor_si128(q, sign), sign);
}

// Width 8 (16 Hz with Tf 500 ms, the usual case): eight groups at a time.
// The 8 x 8 block of samples is transposed so that each register holds one
// sample of every group; minimum, maximum and the 32-bit sum are then plain
// lane-wise operations. Returns the first group not done.
int DecimateWidth8(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
    int j = r.first;
    for (; j + 7 <= r.last; j += 8) {
        const auto* p =
            reinterpret_cast<const __m128i*>(block + static_cast<std::ptrdiff_t>(j - 1) * 8);
        __m128i x[8];
        for (int k = 0; k < 8; ++k) x[k] = _mm_loadu_si128(p + k);
        __m128i a[8], b[8], c[8];
        for (int k = 0; k < 4; ++k) {
            a[2 * k] = _mm_unpacklo_epi16(x[2 * k], x[2 * k + 1]);
            a[2 * k + 1] = _mm_unpackhi_epi16(x[2 * k], x[2 * k + 1]);
        }
        for (int k = 0; k < 2; ++k) {
            b[4 * k + 0] = _mm_unpacklo_epi32(a[4 * k + 0], a[4 * k + 2]);
            b[4 * k + 1] = _mm_unpackhi_epi32(a[4 * k + 0], a[4 * k + 2]);
            b[4 * k + 2] = _mm_unpacklo_epi32(a[4 * k + 1], a[4 * k + 3]);
            b[4 * k + 3] = _mm_unpackhi_epi32(a[4 * k + 1], a[4 * k + 3]);
        }
        for (int k = 0; k < 4; ++k) {
            c[2 * k] = _mm_unpacklo_epi64(b[k], b[k + 4]);
            c[2 * k + 1] = _mm_unpackhi_epi64(b[k], b[k + 4]);
        }
        __m128i lo = c[0], hi = c[0], sumLow = Low32(c[0]), sumHigh = High32(c[0]);
        for (int k = 1; k < 8; ++k) {
            lo = _mm_min_epi16(lo, c[k]);
            hi = _mm_max_epi16(hi, c[k]);
            sumLow = _mm_add_epi32(sumLow, Low32(c[k]));
            sumHigh = _mm_add_epi32(sumHigh, High32(c[k]));
        }
        sumLow = _mm_sub_epi32(sumLow, _mm_add_epi32(Low32(lo), Low32(hi)));
        sumHigh = _mm_sub_epi32(sumHigh, _mm_add_epi32(High32(lo), High32(hi)));
        const __m128i meanLow = SixthTowardZero(sumLow);
        const __m128i meanHigh = SixthTowardZero(sumHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + r.base + j),
                         _mm_packs_epi32(meanLow, meanHigh));
    }
    return j;
}

// Other fixed widths from 3 on: eight groups at a time, each register
// gathering one sample of every group.
template <int W>
int DecimateLanes(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
    int j = r.first;
    for (; j + 7 <= r.last; j += 8) {
        const std::int16_t* g = block + static_cast<std::ptrdiff_t>(j - 1) * W;
        auto column = [g](int k) {
            return _mm_setr_epi16(g[k], g[W + k], g[2 * W + k], g[3 * W + k], g[4 * W + k],
                                  g[5 * W + k], g[6 * W + k], g[7 * W + k]);
        };
        __m128i v = column(0);
        __m128i lo = v, hi = v, sumLow = Low32(v), sumHigh = High32(v);
        for (int k = 1; k < W; ++k) {
            v = column(k);
            lo = _mm_min_epi16(lo, v);
            hi = _mm_max_epi16(hi, v);
            sumLow = _mm_add_epi32(sumLow, Low32(v));
            sumHigh = _mm_add_epi32(sumHigh, High32(v));
        }
        sumLow = _mm_sub_epi32(sumLow, _mm_add_epi32(Low32(lo), Low32(hi)));
        sumHigh = _mm_sub_epi32(sumHigh, _mm_add_epi32(High32(lo), High32(hi)));
        alignas(16) std::int32_t sums[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), sumLow);
        _mm_store_si128(reinterpret_cast<__m128i*>(sums + 4), sumHigh);
        for (int k = 0; k < 8; ++k)
            out[r.base + j + k] = static_cast<std::int16_t>(sums[k] / (W - 2));
    }
    return j;
}
#endif

// W > 0: the width known when compiling, so the group loop unrolls.
template <int W>
void Decimate(std::int16_t* out, int w, const GroupRange& r, const std::int16_t* block) {
    if (W > 0) w = W;
    int first = r.first;
#if defined(__SSE2__)
    if constexpr (W == 8)
        first = DecimateWidth8(out, r, block);
    else if constexpr (W >= 3)
        first = DecimateLanes<W>(out, r, block);
#endif
    for (int j = first; j <= r.last; ++j) {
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

// The signal words of the first stored group of block 0 when that group
// begins inside the header (w does not divide 20): words 20 .. (H+1)w - 1.
// The header words are left out, or a marking save, which changes words 18
// and 19, would change point 1. 0 when the group holds no header word.
int HeaderGroupSignalWords(int w) {
    if (kHeadWords % w == 0) return 0;
    return (kHeadWords / w + 1) * w - kHeadWords;
}

// The combined value of group j of block b (the one that begins inside the
// header from its signal words only), before limiting.
double GroupValue(const std::int16_t* block, int w, int b, int j) {
    if (b == 0 && j == kHeadWords / w + 1) {
        if (const int n = HeaderGroupSignalWords(w); n > 0)
            return CombineGroup(block + kHeadWords, n);
    }
    return CombineGroup(block + static_cast<std::ptrdiff_t>(j - 1) * w, w);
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
    // The one group that begins inside the header is combined again, apart
    // from the fast roads, which know only whole groups.
    if (b == 0 && HeaderGroupSignalWords(w) > 0)
        signal[static_cast<std::size_t>(r.base + r.first)] =
            static_cast<std::int16_t>(std::trunc(GroupValue(block, w, b, r.first)));
}

void SubtractBlock(std::array<std::int16_t, kMaxPoints + 1>& signal, int w, int b,
                   const std::int16_t* block, int count) {
    if (w < 1) w = 1;
    const GroupRange r = RangeOf(w, b, count);
    for (int j = r.first; j <= r.last; ++j) {
        double value = GroupValue(block, w, b, j);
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
    // Whole numbers: limiting is all the truncation there is to do, and a
    // 16-bit subtraction that saturates is exactly that.
    int p = 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi16(static_cast<std::int16_t>(z));
    for (; p + 7 <= pointCount; p += 8) {
        auto* at = reinterpret_cast<__m128i*>(signal.data() + p);
        _mm_storeu_si128(at, _mm_subs_epi16(_mm_loadu_si128(at), zero));
    }
#endif
    for (; p <= pointCount; ++p)
        signal[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(
            std::clamp(signal[static_cast<std::size_t>(p)] - z, -32768, 32767));
}

}  // namespace ks
