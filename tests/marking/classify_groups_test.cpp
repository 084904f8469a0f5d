#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marking/marking.h"
#include "signal_fixture.h"

namespace ks {
namespace {

struct Mark {
    int start, end, startLevel, endLevel;
};

struct GroupCase {
    const char* name;
    std::vector<Mark> marks;
    std::string kinds;
};

PeakTable TableOf(const std::vector<Mark>& marks) {
    PeakTable t;
    t.markCount = static_cast<int>(marks.size());
    for (int i = 1; i <= t.markCount; ++i) {
        const Mark& m = marks[i - 1];
        t[i].start = static_cast<std::uint16_t>(m.start);
        t[i].end = static_cast<std::uint16_t>(m.end);
        t[i].startLevel = static_cast<std::int16_t>(m.startLevel);
        t[i].endLevel = static_cast<std::int16_t>(m.endLevel);
        t[i].kind = 'X';  // whatever was there before is replaced
    }
    return t;
}

class ClassifyGroupsTest : public testing::TestWithParam<GroupCase> {};

TEST_P(ClassifyGroupsTest, Kinds) {
    PeakTable t = TableOf(GetParam().marks);
    ClassifyGroups(t);
    EXPECT_EQ(test::Kinds(t), GetParam().kinds);
}

// Levels are flat (0) unless a case is about the valley check.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyGroupsTest,
    testing::Values(
        GroupCase{"Empty", {}, ""}, GroupCase{"Single", {{10, 50, 0, 0}}, "M"},
        GroupCase{"PairThenSingle", {{1, 100, 0, 0}, {101, 150, 0, 0}, {160, 200, 0, 0}}, "BEM"},
        // A gap of exactly 2 points does not touch.
        GroupCase{"GapOfTwo", {{1, 100, 0, 0}, {102, 150, 0, 0}}, "MM"},
        // Overlap: the difference is negative, which unsigned arithmetic wraps.
        GroupCase{"Overlapping", {{10, 100, 0, 0}, {90, 150, 0, 0}}, "BE"},
        GroupCase{"FourTouching",
                  {{1, 50, 0, 0}, {51, 100, 10, 0}, {101, 150, 10, 0}, {151, 200, 10, 0}},
                  "BGGE"},
        GroupCase{"FourSplitBeforeThird",
                  {{1, 50, 0, 0}, {51, 100, 10, 0}, {101, 150, -5, 0}, {151, 200, 10, 0}},
                  "BEBE"},
        GroupCase{"PairWithDeepValley", {{1, 50, 0, 0}, {51, 100, -1, 0}}, "MM"},
        GroupCase{"TwoGroupsSplitApart",
                  {{1, 50, 0, 0}, {51, 100, -1, 0}, {120, 150, 0, 0}, {151, 180, 5, 0}},
                  "MMBE"},
        // Sloped line from (10, 0) to (160, 100): at 60 it is rnd(33.3) = 33,
        // at 110 rnd(66.7) = 67, so only the third valley lies below.
        GroupCase{"SlopedLine", {{10, 59, 0, 0}, {60, 109, 33, 0}, {110, 160, 66, 100}}, "BEM"},
        // The line stays the one of the whole group after a split: against
        // a line redrawn from the second peak the third valley (90) would be
        // above it.
        GroupCase{"LineNotRedrawn",
                  {{1, 50, 100, 0}, {51, 100, 50, 0}, {101, 150, 90, 0}, {151, 200, 100, 100}},
                  "MMBE"},
        // Line value exactly 0.5 rounds to 0 (halves to even): no split.
        GroupCase{"LineHalfRoundsToEven", {{10, 11, 0, 0}, {11, 12, 0, 1}}, "BE"},
        // Last end equal to the first start: a flat line, no division by 0.
        GroupCase{"ZeroLengthGroup", {{50, 50, 3, 0}, {50, 50, 3, 3}}, "BE"},
        GroupCase{"ZeroLengthGroupDeepValley", {{50, 50, 3, 0}, {50, 50, 2, 3}}, "MM"}),
    [](const testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ks
