#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/cp1251.h"
#include "methods/temperature_program.h"

namespace {

using Nodes = std::vector<std::pair<int, int>>;  // (minutes, degrees)

Nodes NodesOf(const ks::TemperatureProgram& p) {
    Nodes nodes;
    for (int j = 0; j <= p.n; ++j)
        nodes.emplace_back(p.time[static_cast<std::size_t>(j)],
                           p.temperature[static_cast<std::size_t>(j)]);
    return nodes;
}

struct Case {
    const char* line;  // UTF-8
    double minutes;    // recording duration
    Nodes nodes;
};

class TemperatureProgramCases : public ::testing::TestWithParam<Case> {};

TEST_P(TemperatureProgramCases, Nodes) {
    const Case& c = GetParam();
    const auto p = ks::ParseTemperatureProgram(ks::Cp1251(c.line), c.minutes);
    EXPECT_EQ(NodesOf(p), c.nodes) << c.line;
    EXPECT_EQ(p.scaleMaximum, c.nodes.back().second) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TemperatureProgramCases,
    ::testing::Values(
        // Isothermal: the second word, held over the recording (rounded).
        Case{"Изотерма 150", 19.6, {{0, 150}, {20, 150}}},
        Case{"Изотерма 150 гр", 12, {{0, 150}, {12, 150}}}, Case{"Изотерма: ", 7, {{0, 0}, {7, 0}}},
        // Hold, ramp, hold; the last node moves to the end of a longer recording.
        Case{"Программа:50g-5m;10g/m;250g-10m", 30, {{0, 50}, {5, 50}, {25, 250}, {35, 250}}},
        Case{"Программа:50g-5m;10g/m;250g-10m", 48.4, {{0, 50}, {5, 50}, {25, 250}, {48, 250}}},
        // Two holds without a ramp: the second temperature starts at once.
        Case{"П:50g-5m;100g-5m", 5, {{0, 50}, {5, 100}, {10, 100}}},
        // Ramp times are rounded halves to even: 10 / 4 = 2.5 gives 2.
        Case{"П:50g-5m;4g/m;60g-1m", 0, {{0, 50}, {5, 50}, {7, 60}, {8, 60}}},
        Case{"П:50g-5m;4g/m;70g-1m", 0, {{0, 50}, {5, 50}, {10, 70}, {11, 70}}},
        // A trailing ramp adds a node at the end with the last temperature.
        Case{"П:40g-3m;8g/m", 20, {{0, 40}, {3, 40}, {20, 40}}},
        // At most four characters before "g" or "m" are read.
        Case{"П:12345g-5m", 5, {{0, 2345}, {5, 2345}}},
        // Nothing usable after the label: a flat line.
        Case{"П:xyz", 9, {{0, 0}, {9, 0}}}));

TEST(TemperatureProgram, SegmentsBeyondTwelveNodesAreIgnored) {
    std::string line = "P:";
    for (int k = 1; k <= 13; ++k) line += std::to_string(10 * k) + "g-1m;";
    const auto p = ks::ParseTemperatureProgram(line, 5);
    ASSERT_EQ(p.n, ks::kMaxTemperatureNodes - 1);
    // Eleven holds fit (each adds one node); node 11 ends the eleventh.
    EXPECT_EQ(p.time[11], 11);
    EXPECT_EQ(p.temperature[11], 110);
    EXPECT_EQ(p.temperature[10], 110);
    EXPECT_EQ(p.temperature[9], 100);
    EXPECT_EQ(p.scaleMaximum, 110);
}

}  // namespace
