#include "core/decimation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <utility>

#include "core/numbers.h"

#if defined(__GNUC__) && defined(__x86_64__)
// Kernels for newer instruction sets are built beside the SSE2 ones and
// chosen when the program starts.
#define KS_X86_KERNELS 1
// GCC 12 takes the deliberately undefined registers of these headers for
// uninitialised ones when optimising.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#elif defined(__SSE2__)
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

// The kernels fill groups r.first.. of one block and return the first group
// they leave to the portable loop below.
using GroupsFn = int (*)(std::int16_t* out, const GroupRange& r, const std::int16_t* block);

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
int Sse2Width8(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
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
int Sse2Lanes(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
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

template <int W>
int Sse2Groups(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
    if constexpr (W == 8)
        return Sse2Width8(out, r, block);
    else
        return Sse2Lanes<W>(out, r, block);
}
#endif

#if defined(KS_X86_KERNELS)
#define KS_AVX2 __attribute__((target("avx2,fma")))
// The helpers and steps go into the loops of their kernels whatever their size.
#define KS_AVX2_INLINE inline __attribute__((target("avx2,fma"), always_inline))
#define KS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
#define KS_AVX512_INLINE \
    inline __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), always_inline))

// 1/d rounded up to single precision.
constexpr float InverseUp(int d) {
    float c = 1.0f / static_cast<float>(d);
    if (static_cast<double>(c) * d < 1.0)
        c = std::bit_cast<float>(std::bit_cast<std::uint32_t>(c) + 1);
    return c;
}

// A trimmed sum t of d = w - 2 samples divided by d and cut toward zero, as
// the integer division does. |t| < 2^19 is exact in single precision, and
// t x c, c = InverseUp(d), lies at or beyond t / d in size but within
// 2^15 x 2^-23 = 1/256 of it, short of the next whole number by at least
// 1/14 - 1/256 (the largest fraction is (d - 1)/d); rounding the product
// cannot cross a whole number either, so cutting it gives the quotient.
// The tests try every sum of width 8 and the extreme ones of the others.
KS_AVX2_INLINE __m256i Avx2Quotient(__m256i t, float inverseUp) {
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(t), _mm256_set1_ps(inverseUp)));
}
KS_AVX512_INLINE __m512i Avx512Quotient(__m512i t, float inverseUp) {
    return _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(t), _mm512_set1_ps(inverseUp)));
}

KS_AVX2_INLINE __m256i Avx2Even(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
KS_AVX2_INLINE __m256i Avx2Odd(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}
KS_AVX512_INLINE __m512i Avx512Even(__m512i a, __m512i b) {
    return _mm512_castps_si512(
        _mm512_shuffle_ps(_mm512_castsi512_ps(a), _mm512_castsi512_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
KS_AVX512_INLINE __m512i Avx512Odd(__m512i a, __m512i b) {
    return _mm512_castps_si512(
        _mm512_shuffle_ps(_mm512_castsi512_ps(a), _mm512_castsi512_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Width 8, sixteen groups (128 words) from src into dst. Row k (k = 0..7) is
// a register of group k in its low half and group k + 8 in its high half, so
// that each 128-bit lane holds one group a row and the lanes end in output
// order. The groups are reduced without a full transposition:
//   1. rows 2i and 2i+1 paired by 64-bit halves: min, max and madd sums of
//      the two halves leave 4 candidates (2 partial sums) a group;
//   2. pairs of those by even and odd 32-bit words: 2 candidates (1 sum) in
//      the 32-bit word i of each lane for row i (rows 0..3, then 4..7);
//   3. the two 16-bit candidates of each 32-bit word compared by shifts.
KS_AVX2_INLINE void Avx2Width8Step(const std::int16_t* src, std::int16_t* dst) {
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i lo[4], hi[4], sum[4];
    for (int i = 0; i < 4; ++i) {
        const auto* p = reinterpret_cast<const __m128i*>(src + 16 * i);
        const __m256i a = _mm256_loadu2_m128i(p + 8, p);
        const __m256i b = _mm256_loadu2_m128i(p + 9, p + 1);
        const __m256i u = _mm256_unpacklo_epi64(a, b), v = _mm256_unpackhi_epi64(a, b);
        lo[i] = _mm256_min_epi16(u, v);
        hi[i] = _mm256_max_epi16(u, v);
        sum[i] = _mm256_add_epi32(_mm256_madd_epi16(u, ones), _mm256_madd_epi16(v, ones));
    }
    __m256i q[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i l =
            _mm256_min_epi16(Avx2Even(lo[2 * h], lo[2 * h + 1]), Avx2Odd(lo[2 * h], lo[2 * h + 1]));
        const __m256i m =
            _mm256_max_epi16(Avx2Even(hi[2 * h], hi[2 * h + 1]), Avx2Odd(hi[2 * h], hi[2 * h + 1]));
        const __m256i s = _mm256_add_epi32(Avx2Even(sum[2 * h], sum[2 * h + 1]),
                                           Avx2Odd(sum[2 * h], sum[2 * h + 1]));
        const __m256i least = _mm256_min_epi32(_mm256_srai_epi32(l, 16),
                                               _mm256_srai_epi32(_mm256_slli_epi32(l, 16), 16));
        const __m256i most = _mm256_max_epi32(_mm256_srai_epi32(m, 16),
                                              _mm256_srai_epi32(_mm256_slli_epi32(m, 16), 16));
        q[h] = Avx2Quotient(_mm256_sub_epi32(s, _mm256_add_epi32(least, most)), InverseUp(6));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packs_epi32(q[0], q[1]));
}

constexpr std::array<std::uint8_t, 64> kWidth8Order = [] {
    std::array<std::uint8_t, 64> order{};
    for (int g = 0; g < 32; ++g)
        for (int half = 0; half < 2; ++half)
            order[static_cast<std::size_t>(2 * g + half)] = static_cast<std::uint8_t>(
                (g / 4 >= 4 ? 64 : 0) + 16 * (g % 4) + 4 * (g / 4 % 4) + half);
    return order;
}();

// Width 8, 32 groups (256 words). Row k (k = 0..7) is the register of words
// 32k..32k+31, groups 4k..4k+3, one a 128-bit lane; the reduction is that of
// the AVX2 kernel. Lane L of the two quotient registers holds group 4i + L
// in 32-bit word i, then group 16 + 4i + L: one byte permutation of both
// registers puts their lower halves in order.
KS_AVX512_INLINE void Avx512Width8Step(const std::int16_t* src, std::int16_t* dst) {
    const __m512i ones = _mm512_set1_epi16(1);
    __m512i lo[4], hi[4], sum[4];
    for (int i = 0; i < 4; ++i) {
        const __m512i a = _mm512_loadu_si512(src + 64 * i);
        const __m512i b = _mm512_loadu_si512(src + 64 * i + 32);
        const __m512i u = _mm512_unpacklo_epi64(a, b), v = _mm512_unpackhi_epi64(a, b);
        lo[i] = _mm512_min_epi16(u, v);
        hi[i] = _mm512_max_epi16(u, v);
        sum[i] = _mm512_add_epi32(_mm512_madd_epi16(u, ones), _mm512_madd_epi16(v, ones));
    }
    __m512i q[2];
    for (int h = 0; h < 2; ++h) {
        __m512i l = _mm512_min_epi16(Avx512Even(lo[2 * h], lo[2 * h + 1]),
                                     Avx512Odd(lo[2 * h], lo[2 * h + 1]));
        __m512i m = _mm512_max_epi16(Avx512Even(hi[2 * h], hi[2 * h + 1]),
                                     Avx512Odd(hi[2 * h], hi[2 * h + 1]));
        const __m512i s = _mm512_add_epi32(Avx512Even(sum[2 * h], sum[2 * h + 1]),
                                           Avx512Odd(sum[2 * h], sum[2 * h + 1]));
        // Both halves of each 32-bit word become the extreme; the least in
        // the lower and the most in the upper half are added by madd.
        l = _mm512_min_epi16(l, _mm512_rol_epi32(l, 16));
        m = _mm512_max_epi16(m, _mm512_rol_epi32(m, 16));
        const __m512i extremes = _mm512_madd_epi16(_mm512_mask_blend_epi16(0xAAAAAAAA, l, m), ones);
        q[h] = Avx512Quotient(_mm512_sub_epi32(s, extremes), InverseUp(6));
    }
    // Group g is 32-bit word 4 (g % 4) + g / 4 of q[0] for g / 4 < 4, of
    // q[1] for the others: its lower half goes to output word g.
    _mm512_storeu_si512(
        dst, _mm512_permutex2var_epi8(q[0], _mm512_loadu_si512(kWidth8Order.data()), q[1]));
}

// The last, short step of width 8 goes through zeroed copies, so that no word
// past the block is read and no point past r.last written.
template <int Groups>
struct Width8Rest {
    std::int16_t src[Groups * 8] = {}, dst[Groups] = {};
    int j, n;
    Width8Rest(const std::int16_t* block, const GroupRange& r, int first)
        : j(first), n(r.last - first + 1) {
        std::copy_n(block + static_cast<std::ptrdiff_t>(j - 1) * 8, n * 8, src);
    }
    int Finish(std::int16_t* out, const GroupRange& r) const {
        std::copy_n(dst, n, out + r.base + j);
        return r.last + 1;
    }
};

KS_AVX2 int Avx2Width8(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
    int j = r.first;
    for (; j + 15 <= r.last; j += 16)
        Avx2Width8Step(block + static_cast<std::ptrdiff_t>(j - 1) * 8, out + r.base + j);
    if (j > r.last) return j;
    Width8Rest<16> rest(block, r, j);
    Avx2Width8Step(rest.src, rest.dst);
    return rest.Finish(out, r);
}
KS_AVX512 int Avx512Width8(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
    int j = r.first;
    for (; j + 31 <= r.last; j += 32)
        Avx512Width8Step(block + static_cast<std::ptrdiff_t>(j - 1) * 8, out + r.base + j);
    if (j > r.last) return j;
    Width8Rest<32> rest(block, r, j);
    Avx512Width8Step(rest.src, rest.dst);
    return rest.Finish(out, r);
}

// Other widths from 3 to 16: a step takes the groups that fit in 64 words,
// at most 16. Permutation p of the two loaded registers puts samples 2p and
// 2p + 1 of group i in 32-bit word i (an odd width repeats its last sample,
// which the sum weighs 0); then the reduction is lane-wise, and the two
// 16-bit candidates of each word are compared as in width 8.
template <int W>
struct LaneLayout {
    static constexpr int kGroups = 64 / W < 16 ? 64 / W : 16;
    static constexpr int kPairs = (W + 1) / 2;
    std::int16_t index[kPairs][32] = {};
    std::int16_t lastWeight[32] = {};
    constexpr LaneLayout() {
        for (int p = 0; p < kPairs; ++p)
            for (int i = 0; i < kGroups; ++i) {
                index[p][2 * i] = static_cast<std::int16_t>(i * W + 2 * p);
                index[p][2 * i + 1] = static_cast<std::int16_t>(i * W + std::min(2 * p + 1, W - 1));
            }
        for (int i = 0; i < 16; ++i) {
            lastWeight[2 * i] = 1;
            lastWeight[2 * i + 1] = W % 2 ? 0 : 1;
        }
    }
};

template <int W>
KS_AVX512 int Avx512Lanes(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
    using Layout = LaneLayout<W>;
    static constexpr Layout kLayout{};
    constexpr int kWords = Layout::kGroups * W;  // 33..64: both registers
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i lastWeight = _mm512_loadu_si512(kLayout.lastWeight);
    const __mmask32 upper = static_cast<__mmask32>((std::uint64_t{1} << (kWords - 32)) - 1);
    std::int16_t rest[64];
    for (int j = r.first; j <= r.last; j += Layout::kGroups) {
        const int n = std::min(Layout::kGroups, r.last - j + 1);
        const std::int16_t* src = block + static_cast<std::ptrdiff_t>(j - 1) * W;
        if (n < Layout::kGroups) {
            // The short last step from a copy: no word past the block read.
            std::fill(std::copy_n(src, n * W, rest), std::end(rest), std::int16_t{0});
            src = rest;
        }
        const __m512i a = _mm512_loadu_si512(src);
        const __m512i b = _mm512_maskz_loadu_epi16(upper, src + 32);
        __m512i t = _mm512_permutex2var_epi16(a, _mm512_loadu_si512(kLayout.index[0]), b);
        __m512i l = t, m = t;
        __m512i s = _mm512_madd_epi16(t, Layout::kPairs == 1 ? lastWeight : ones);
        for (int p = 1; p < Layout::kPairs; ++p) {
            t = _mm512_permutex2var_epi16(a, _mm512_loadu_si512(kLayout.index[p]), b);
            l = _mm512_min_epi16(l, t);
            m = _mm512_max_epi16(m, t);
            s = _mm512_add_epi32(s,
                                 _mm512_madd_epi16(t, p + 1 == Layout::kPairs ? lastWeight : ones));
        }
        l = _mm512_min_epi16(l, _mm512_rol_epi32(l, 16));
        m = _mm512_max_epi16(m, _mm512_rol_epi32(m, 16));
        const __m512i extremes = _mm512_madd_epi16(_mm512_mask_blend_epi16(0xAAAAAAAA, l, m), ones);
        const __m512i q = Avx512Quotient(_mm512_sub_epi32(s, extremes), InverseUp(W - 2));
        _mm256_mask_storeu_epi16(out + r.base + j, static_cast<__mmask16>((1u << n) - 1),
                                 _mm512_cvtepi32_epi16(q));
    }
    return r.last + 1;
}

// Points 1..pointCount less z, 32 at a time, the last step masked.
KS_AVX512 int Avx512OffsetCorrect(std::int16_t* signal, int pointCount, int z) {
    const __m512i zero = _mm512_set1_epi16(static_cast<std::int16_t>(z));
    for (int p = 1; p <= pointCount; p += 32) {
        const int n = std::min(32, pointCount - p + 1);
        const auto mask = static_cast<__mmask32>((std::uint64_t{1} << n) - 1);
        const __m512i v = _mm512_maskz_loadu_epi16(mask, signal + p);
        _mm512_mask_storeu_epi16(signal + p, mask, _mm512_subs_epi16(v, zero));
    }
    return pointCount + 1;
}

// AVX2 has no word permutation across its lanes: widths other than 8 keep
// the SSE2 gathering.
template <int W>
int Avx2Groups(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
    if constexpr (W == 8)
        return Avx2Width8(out, r, block);
    else
        return Sse2Groups<W>(out, r, block);
}
template <int W>
int Avx512Groups(std::int16_t* out, const GroupRange& r, const std::int16_t* block) {
    if constexpr (W == 8)
        return Avx512Width8(out, r, block);
    else
        return Avx512Lanes<W>(out, r, block);
}
#endif

// The kernel of each width 3..16 for one instruction set; null where the
// portable loop does it all.
template <template <int> class Set, std::size_t I>
constexpr GroupsFn EntryOf() {
    if constexpr (I >= 3)
        return &Set<static_cast<int>(I)>::Run;
    else
        return nullptr;
}
template <template <int> class Set, std::size_t... I>
constexpr std::array<GroupsFn, 17> TableOf(std::index_sequence<I...>) {
    return {{EntryOf<Set, I>()...}};
}

#if defined(__SSE2__)
template <int W>
struct Sse2Set {
    static int Run(std::int16_t* o, const GroupRange& r, const std::int16_t* b) {
        return Sse2Groups<W>(o, r, b);
    }
};
#endif
#if defined(KS_X86_KERNELS)
template <int W>
struct Avx2Set {
    static int Run(std::int16_t* o, const GroupRange& r, const std::int16_t* b) {
        return Avx2Groups<W>(o, r, b);
    }
};
template <int W>
struct Avx512Set {
    static int Run(std::int16_t* o, const GroupRange& r, const std::int16_t* b) {
        return Avx512Groups<W>(o, r, b);
    }
};
#endif

bool Supported(DecimationKernel kernel) {
    switch (kernel) {
        case DecimationKernel::Portable:
            return true;
        case DecimationKernel::Sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case DecimationKernel::Avx2:
#if defined(KS_X86_KERNELS)
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
            return false;
#endif
        case DecimationKernel::Avx512:
#if defined(KS_X86_KERNELS)
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
#else
            return false;
#endif
    }
    return false;
}

const std::array<GroupsFn, 17>& KernelTable(DecimationKernel kernel) {
    static constexpr std::array<GroupsFn, 17> kNone{};
#if defined(__SSE2__)
    static constexpr auto kSse2 = TableOf<Sse2Set>(std::make_index_sequence<17>{});
    if (kernel == DecimationKernel::Sse2) return kSse2;
#endif
#if defined(KS_X86_KERNELS)
    static constexpr auto kAvx2 = TableOf<Avx2Set>(std::make_index_sequence<17>{});
    static constexpr auto kAvx512 = TableOf<Avx512Set>(std::make_index_sequence<17>{});
    if (kernel == DecimationKernel::Avx2) return kAvx2;
    if (kernel == DecimationKernel::Avx512) return kAvx512;
#endif
    (void)kernel;
    return kNone;
}

DecimationKernel Fastest() {
    for (auto k : {DecimationKernel::Avx512, DecimationKernel::Avx2, DecimationKernel::Sse2})
        if (Supported(k)) return k;
    return DecimationKernel::Portable;
}

// W > 0: the width known when compiling, so the group loop unrolls.
template <int W>
void Decimate(std::int16_t* out, int w, const GroupRange& r, const std::int16_t* block,
              GroupsFn fast) {
    if (W > 0) w = W;
    const int first = fast ? fast(out, r, block) : r.first;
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
                 const std::array<GroupsFn, 17>& fast, std::integer_sequence<int, Ws...>) {
    const bool done =
        ((w == Ws + 1 ? (Decimate<Ws + 1>(out, w, r, block, fast[Ws + 1]), true) : false) || ...);
    if (!done) Decimate<0>(out, w, r, block, nullptr);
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

bool KernelAvailable(DecimationKernel kernel) {
    return Supported(kernel);
}

DecimationKernel FastestKernel() {
    static const DecimationKernel fastest = Fastest();
    return fastest;
}

void DecimateBlock(std::array<std::int16_t, kMaxPoints + 1>& signal, int w, int b,
                   const std::int16_t* block, int count) {
    DecimateBlockWith(FastestKernel(), signal, w, b, block, count);
}

void DecimateBlockWith(DecimationKernel kernel, std::array<std::int16_t, kMaxPoints + 1>& signal,
                       int w, int b, const std::int16_t* block, int count) {
    if (w < 1) w = 1;
    const GroupRange r = RangeOf(w, b, count);
    if (r.first > r.last) return;
    if (!Supported(kernel)) kernel = DecimationKernel::Portable;
    DecimateFor(signal.data(), w, r, block, KernelTable(kernel),
                std::make_integer_sequence<int, 16>{});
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
#if defined(KS_X86_KERNELS)
    if (FastestKernel() == DecimationKernel::Avx512)
        p = Avx512OffsetCorrect(signal.data(), pointCount, z);
#endif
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
