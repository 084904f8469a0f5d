#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/decimation.h"

namespace ks {
namespace {

using Signal = std::array<std::int16_t, kMaxPoints + 1>;

std::unique_ptr<Signal> Blank(std::int16_t fill = 0) {
    auto s = std::make_unique<Signal>();
    s->fill(fill);
    return s;
}

// A block whose word k (0-based) holds k + offset, so every point names the
// raw word it came from.
std::vector<std::int16_t> Ramp(int offset = 0, int count = kBlockWords) {
    std::vector<std::int16_t> block(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        block[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k + offset);
    return block;
}

TEST(Decimation, CombineGroupPicksLastSampleOrTrimmedMean) {
    struct Case {
        std::vector<std::int16_t> group;
        double value;
    };
    const Case cases[] = {
        {{42}, 42},
        {{3, 8}, 8},             // w = 2: the later sample, no averaging
        {{10, 20, 30, 40}, 25},  // minimum and maximum dropped
        {{7, 7, 7}, 7},          // all equal: first and second dropped
        {{5, 9, 9}, 9},          // the first 9 is the maximum
        {{9, 1, 1, 9, 5}, 5},    // first occurrences: 9 and 1 of places 1, 2
        {{-32767, -32767, -32767}, -32767},
        {{1, 2, 4, 8}, 3},
        {{0, 1, 2, 3, 100}, 2},
        {{32767, 32767, 32767, 32767}, 32767},
        {{-32768, 5, 6, 32767}, 5.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CombineGroup(c.group.data(), static_cast<int>(c.group.size())), c.value)
            << "w = " << c.group.size();
}

TEST(Decimation, WidthOneAndTwoTakeRawWordsAfterTheHeader) {
    auto s = Blank();
    const auto b0 = Ramp(0), b1 = Ramp(2048);
    DecimateBlock(*s, 1, 0, b0.data(), kBlockWords);
    DecimateBlock(*s, 1, 1, b1.data(), kBlockWords);
    for (int i : {1, 2, 100, 2028}) EXPECT_EQ((*s)[static_cast<std::size_t>(i)], 20 + i - 1) << i;
    EXPECT_EQ((*s)[2029], 2048);  // first word of block 1
    EXPECT_EQ((*s)[0], 0);

    auto t = Blank();
    DecimateBlock(*t, 2, 0, b0.data(), kBlockWords);
    DecimateBlock(*t, 2, 1, b1.data(), kBlockWords);
    // Raw words 21, 23, 25, ... (0-based): the later sample of every pair.
    for (int i : {1, 2, 3, 1014}) EXPECT_EQ((*t)[static_cast<std::size_t>(i)], 19 + 2 * i) << i;
    EXPECT_EQ((*t)[1015], 2049);
}

TEST(Decimation, GroupsNeverSpanBlocksAndHeaderGroupsAreDropped) {
    // w = 3: 682 groups a block, 20 div 3 = 6 dropped, words 2046 and 2047
    // (0-based) of every block unused.
    auto s = Blank(-1);
    auto b0 = Ramp(0);
    b0[2046] = b0[2047] = 30000;  // would change the last group if it were used
    auto b1 = Ramp(3000);
    DecimateBlock(*s, 3, 0, b0.data(), kBlockWords);
    DecimateBlock(*s, 3, 1, b1.data(), kBlockWords);
    EXPECT_EQ((*s)[1], 20);      // words 18, 19, 20: only word 20 is a sample
    EXPECT_EQ((*s)[676], 2044);  // group 682 of block 0: words 2043..2045
    EXPECT_EQ((*s)[677], 3001);  // group 1 of block 1: words 0..2
    EXPECT_EQ((*s)[1358], 3000 + 2044);
    EXPECT_EQ((*s)[1359], -1);
}

TEST(Decimation, TheGroupBeginningInTheHeaderTakesOnlyItsSamples) {
    // Header words that would dominate any mean; samples from word 20 on.
    std::vector<std::int16_t> block(kBlockWords, 0);
    for (int k = 0; k < 20; ++k) block[static_cast<std::size_t>(k)] = k % 2 ? 30000 : -30000;
    const std::int16_t samples[] = {5, -9, 40, 7, 3, 11, 8};
    std::copy(std::begin(samples), std::end(samples), block.begin() + 20);
    struct Case {
        const char* name;
        int w;
        std::int16_t point1;      // decimated
        std::int16_t subtracted;  // 100 less the value, truncated
    };
    const Case cases[] = {
        {"w = 3, one sample: that sample", 3, 5, 95},
        {"w = 7, one sample", 7, 5, 95},
        {"w = 21, one sample", 21, 5, 95},
        {"w = 11, two samples: the last", 11, -9, 109},
        {"w = 22, two samples", 22, -9, 109},
        {"w = 23, three samples: trimmed mean", 23, 5, 95},
        {"w = 6, four samples", 6, 6, 94},
        {"w = 8, four samples", 8, 6, 94},
        {"w = 9, seven samples: 34 / 5", 9, 6, 93},
        {"w = 4 divides 20: a whole group of samples", 4, 6, 94},
        {"w = 1", 1, 5, 95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = Blank(-1);
        DecimateBlock(*s, c.w, 0, block.data(), kBlockWords);
        EXPECT_EQ((*s)[1], c.point1);
        // Point 2 is a whole group of samples, as before.
        const int second = (20 / c.w + 1) * c.w;
        EXPECT_EQ((*s)[2], static_cast<std::int16_t>(CombineGroup(block.data() + second, c.w)));

        auto t = Blank(100);
        SubtractBlock(*t, c.w, 0, block.data(), kBlockWords);
        EXPECT_EQ((*t)[1], c.subtracted);
    }
    // A later block has no header: its first group is whole.
    auto u = Blank(-1);
    DecimateBlock(*u, 7, 1, block.data(), kBlockWords);
    EXPECT_EQ((*u)[2048 / 7 - 2 + 1], static_cast<std::int16_t>(CombineGroup(block.data(), 7)));
}

TEST(Decimation, EveryWidthMatchesTheGroupRuleOnNoisyBlocks) {
    // The block decimation takes faster roads for some widths; each must give
    // exactly the trimmed mean of its group, truncated toward zero, including
    // extreme samples whose sums leave 16 bits and short last blocks.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int16_t>(seed >> 16);
    };
    std::vector<std::int16_t> block(kBlockWords);
    for (int w = 1; w <= 40; ++w) {
        for (int count : {kBlockWords, 1001}) {
            for (auto& v : block) v = next();
            for (int k = 0; k < 64; ++k)
                block[static_cast<std::size_t>(k)] = k % 2 ? 32767 : -32768;
            auto s = Blank(7);
            DecimateBlock(*s, w, 1, block.data(), count);
            const int perBlock = kBlockWords / w;
            for (int j = 1; j <= count / w; ++j) {
                const double v = CombineGroup(block.data() + (j - 1) * w, w);
                ASSERT_EQ((*s)[perBlock + j - 20 / w], static_cast<std::int16_t>(v))
                    << "w=" << w << " group " << j;
            }
            ASSERT_EQ((*s)[perBlock + count / w - 20 / w + 1], 7) << "w=" << w;
        }
    }
}

TEST(Decimation, ShortLastBlockAndTheEndOfTheSignal) {
    auto s = Blank(-1);
    const auto b = Ramp(0, 29);  // 29 words: groups of 4 end at words 3..27
    DecimateBlock(*s, 4, 0, b.data(), 29);
    EXPECT_EQ((*s)[1], 21);  // words 20..23
    EXPECT_EQ((*s)[2], 25);  // words 24..27
    EXPECT_EQ((*s)[3], -1);  // word 28 alone is no group

    // Block 16 at w = 1 would start at point 16 x 2048 - 19 = 32749.
    auto t = Blank(-1);
    const auto full = Ramp(0);
    DecimateBlock(*t, 1, 16, full.data(), kBlockWords);
    EXPECT_EQ((*t)[32749], 0);
    EXPECT_EQ((*t)[kMaxPoints], 19);
    DecimateBlock(*t, 1, 17, full.data(), kBlockWords);  // wholly past the end
    EXPECT_EQ((*t)[kMaxPoints], 19);
    EXPECT_EQ((*t)[0], -1);
}

TEST(Decimation, SubtractionWrapsOnSixteenBits) {
    struct Case {
        std::int16_t point;
        std::vector<std::int16_t> group;  // the group stored at point 1
        std::int16_t result;
    };
    const Case cases[] = {
        {32767, {-1}, -32768},          // w = 1: raw value, wraps
        {-32768, {0, 1}, 32767},        // w = 2: later sample
        {0, {1, 2, 3, 4}, -2},          // mean 2.5, difference truncated
        {-32768, {1, 2, 3, 4}, 32766},  // -32770.5 -> -32770 -> wraps
        {10, {10, 10, 10}, 0},
    };
    for (const auto& c : cases) {
        const int w = static_cast<int>(c.group.size());
        // Place the group so that it becomes point 1 of block 0.
        std::vector<std::int16_t> block(kBlockWords, 0);
        const int first = (20 / w) * w;
        std::copy(c.group.begin(), c.group.end(), block.begin() + first);
        auto s = Blank();
        (*s)[1] = c.point;
        SubtractBlock(*s, w, 0, block.data(), kBlockWords);
        EXPECT_EQ((*s)[1], c.result) << "w = " << w << " point " << c.point;
    }
}

TEST(Decimation, OffsetMakesPointEightZeroWithinLimits) {
    auto s = Blank(5);
    (*s)[8] = -30000;
    (*s)[3] = 10000;
    (*s)[4] = -32768;
    OffsetCorrect(*s, 10);
    EXPECT_EQ((*s)[8], 0);
    EXPECT_EQ((*s)[1], 30005);
    EXPECT_EQ((*s)[3], 32767);  // 40000 limited
    EXPECT_EQ((*s)[4], -2768);
    EXPECT_EQ((*s)[11], 5);  // past pointCount: untouched

    // A longer signal: every point shifted, limits kept, nothing past the
    // count touched.
    auto u = Blank(5);
    (*u)[8] = -30000;
    (*u)[40] = 10000;
    (*u)[99] = 3000;
    OffsetCorrect(*u, 99);
    EXPECT_EQ((*u)[8], 0);
    EXPECT_EQ((*u)[40], 32767);
    EXPECT_EQ((*u)[64], 30005);
    EXPECT_EQ((*u)[99], 32767);
    EXPECT_EQ((*u)[100], 5);
    EXPECT_EQ((*u)[0], 5);

    // Fewer than eight points: nothing to take as zero, nothing shifted.
    auto t = Blank(5);
    (*t)[8] = 100;
    OffsetCorrect(*t, 7);
    EXPECT_EQ((*t)[1], 5);
    EXPECT_EQ((*t)[7], 5);
}

TEST(Decimation, PointsWithinFollowTheBlockGrouping) {
    struct Case {
        int w;
        long long words, points;
    };
    const Case cases[] = {
        {1, 20, 0},      {1, 100, 80}, {2, 101, 40},   {3, 2048, 676}, {3, 4096, 1358},
        {3, 6144, 2040},  // division would give 2041
        {7, 21, 1},      {7, 20, 0},   {255, 2048, 8}, {4, 0, 0},      {4, -50, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointsWithin(c.w, c.words), c.points) << c.w << " " << c.words;
}

// Each kernel, forced, against the group rule: the trimmed mean cut toward
// zero, point i = b x P + j - 20 div w, the group that begins in the header
// combined from its samples only.
class DecimationKernels : public testing::TestWithParam<DecimationKernel> {
  protected:
    void SetUp() override {
        if (!KernelAvailable(GetParam())) GTEST_SKIP() << "not run by this processor";
    }
};

// A group of w samples whose trimmed sum is s: -32768 first, 32767 last, the
// rest spread as evenly as whole numbers allow.
void PutSum(std::int16_t* g, int w, long long s) {
    const int d = w - 2;
    const long long base = s >= 0 ? s / d : -((-s + d - 1) / d);
    const long long rest = s - base * d;
    g[0] = -32768;
    g[w - 1] = 32767;
    for (int k = 0; k < d; ++k) g[k + 1] = static_cast<std::int16_t>(base + (k < rest ? 1 : 0));
}

// Word k of a block, given a noise word.
using WordOf = std::int16_t (*)(int k, std::int16_t noise);

// Groups whose trimmed sums lie at the rounding edges of the division:
// quotients near zero and near both limits, remainders 0, +-1 and +-(d - 1),
// kept within the sums a group can have.
void PutRoundingEdges(std::vector<std::int16_t>& block, int w) {
    const long long quotients[] = {0, 1, -1, 2, -2, 32767, -32768, 32766, -32767, 12345};
    const int d = w - 2;
    const long long remainders[] = {0, 1, -1, d - 1, 1 - d};
    for (int j = 0; (j + 1) * w <= kBlockWords; ++j) {
        const long long s = quotients[j % 10] * d + remainders[(j / 10) % 5];
        PutSum(block.data() + j * w, w, std::clamp<long long>(s, -32768LL * d, 32767LL * d));
    }
}

// The points the rule stores from one block, others left as they were.
std::unique_ptr<Signal> ByTheRule(int w, int b, const std::vector<std::int16_t>& block, int count,
                                  std::int16_t fill) {
    auto s = Blank(fill);
    const int perBlock = kBlockWords / w;
    for (int j = 1; j <= std::min(count, kBlockWords) / w; ++j) {
        const long long i = static_cast<long long>(b) * perBlock + j - 20 / w;
        if (i < 1 || i > kMaxPoints) continue;
        const std::int16_t* g = block.data() + (j - 1) * w;
        int n = w;
        if (b == 0 && j == 20 / w + 1 && 20 % w != 0) {
            n = j * w - 20;
            g = block.data() + 20;
        }
        (*s)[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(CombineGroup(g, n));
    }
    return s;
}

TEST_P(DecimationKernels, MatchTheGroupRuleOnEveryKindOfBlock) {
    struct Kind {
        const char* name;
        WordOf word;
    };
    const Kind kinds[] = {
        {"noise", [](int, std::int16_t n) { return n; }},
        {"all -32768", [](int, std::int16_t) { return std::int16_t{-32768}; }},
        {"all 32767", [](int, std::int16_t) { return std::int16_t{32767}; }},
        {"alternating extremes",
         [](int k, std::int16_t) { return static_cast<std::int16_t>(k % 2 ? 32767 : -32768); }},
        {"repeated extremes in noise",
         [](int, std::int16_t n) {
             return n % 3 == 0 ? static_cast<std::int16_t>(n > 0 ? 32767 : -32768) : n;
         }},
        {"quiet baseline",
         [](int, std::int16_t n) { return static_cast<std::int16_t>(100 + n % 7); }},
        {"sums at the rounding edges", nullptr},
    };
    auto got = Blank();
    for (const Kind& kind : kinds) {
        for (int w = 3; w <= 20; ++w) {
            std::vector<std::int16_t> block(kBlockWords);
            std::uint32_t seed = 977u * static_cast<std::uint32_t>(w);
            for (int k = 0; k < kBlockWords; ++k) {
                seed = seed * 1664525u + 1013904223u;
                const auto noise = static_cast<std::int16_t>(seed >> 16);
                block[static_cast<std::size_t>(k)] = kind.word ? kind.word(k, noise) : noise;
            }
            if (!kind.word) PutRoundingEdges(block, w);
            const int perBlock = kBlockWords / w;
            // Block 0 with its header group, a middle block, and the block
            // that reaches point 32768.
            const int lastBlock = (kMaxPoints + 20 / w) / perBlock;
            // Whole blocks and short ones whose groups leave a partial step
            // of every kernel: 1..47 groups past whole vectors.
            const int counts[] = {kBlockWords, kBlockWords - 1, 1001,  w, 3 * w + 1, 17 * w, 31 * w,
                                  33 * w,      47 * w + w - 1,  20 + w};
            for (int b : {0, 1, lastBlock}) {
                for (int count : counts) {
                    SCOPED_TRACE(std::string(kind.name) + ", w = " + std::to_string(w) +
                                 ", block " + std::to_string(b) + ", " + std::to_string(count) +
                                 " words");
                    got->fill(-7);
                    DecimateBlockWith(GetParam(), *got, w, b, block.data(), count);
                    const auto want = ByTheRule(w, b, block, count, -7);
                    if (std::memcmp(got->data(), want->data(), sizeof(Signal)) == 0) continue;
                    for (int i = 0; i <= kMaxPoints; ++i)
                        ASSERT_EQ((*got)[static_cast<std::size_t>(i)],
                                  (*want)[static_cast<std::size_t>(i)])
                            << "point " << i;
                }
            }
        }
    }
}

TEST_P(DecimationKernels, DivideEveryTrimmedSumTowardZero) {
    // Every sum of width 8, the usual width; for the others every eleventh
    // and all within 4096 of either limit, where the division is least exact.
    for (int w = 3; w <= 16; ++w) {
        const int d = w - 2;
        const long long lowest = -32768LL * d, highest = 32767LL * d;
        std::vector<long long> sums;
        for (long long s = lowest; s <= highest; ++s)
            if (w == 8 || s % 11 == 0 || s < lowest + 4096 || s > highest - 4096) sums.push_back(s);
        const int perBlock = kBlockWords / w;
        std::vector<std::int16_t> block(kBlockWords);
        auto got = Blank();
        for (std::size_t first = 0; first < sums.size(); first += perBlock) {
            const int n = static_cast<int>(std::min<std::size_t>(perBlock, sums.size() - first));
            for (int j = 0; j < n; ++j) PutSum(block.data() + j * w, w, sums[first + j]);
            DecimateBlockWith(GetParam(), *got, w, 1, block.data(), n * w);
            for (int j = 0; j < n; ++j)
                ASSERT_EQ((*got)[static_cast<std::size_t>(perBlock + j + 1 - 20 / w)],
                          sums[first + j] / d)
                    << "w = " << w << ", sum " << sums[first + j];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, DecimationKernels,
                         testing::Values(DecimationKernel::Portable, DecimationKernel::Sse2,
                                         DecimationKernel::Avx2, DecimationKernel::Avx512),
                         [](const testing::TestParamInfo<DecimationKernel>& info) {
                             switch (info.param) {
                                 case DecimationKernel::Portable:
                                     return std::string("Portable");
                                 case DecimationKernel::Sse2:
                                     return std::string("Sse2");
                                 case DecimationKernel::Avx2:
                                     return std::string("Avx2");
                                 case DecimationKernel::Avx512:
                                     return std::string("Avx512");
                             }
                             return std::string("Unknown");
                         });

}  // namespace
}  // namespace ks
