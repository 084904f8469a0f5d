#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
}  // namespace ks
