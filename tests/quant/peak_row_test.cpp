/*
 * Checks how a marked peak becomes a row of the results table: PeakRowOf turns positions, extremum
 * and area into column texts, PeakRowLine joins them into a file line, and ReadPeakRow takes such
 * a line apart again. The tests put peaks straight into the state, so no signal is involved. The
 * helpers for time, asymmetry and wide numbers are also checked alone. PrepareAreaShares changes
 * the state itself and is called before the rows are made, because it replaces zero divisors of
 * the area share.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cp1251.h"
#include "core/numbers.h"
#include "quant/peak_row.h"

namespace ks {
namespace {

// 10 Hz, width 1: a point lasts 0.1 s; one unit is 10000 / 2^21 mV.
std::unique_ptr<WorkState> RowState() {
    auto s = std::make_unique<WorkState>();
    s->samplingFrequency = 10;
    s->decimationWidth = 1;
    s->header.gainMultiplier = 1;
    s->header.gainExponent = 0;
    return s;
}

// The total area is not summed here; a test that needs shares sets it itself.
void SetPeak(WorkState& s, int i, int start, int apex, int end, char kind, int extremum,
             double area, const std::string& substance) {
    auto& t = s.peaks;
    t[i].start = static_cast<std::uint16_t>(start);
    t[i].apex = static_cast<std::uint16_t>(apex);
    t[i].end = static_cast<std::uint16_t>(end);
    t[i].kind = kind;
    t[i].extremum = static_cast<std::int16_t>(extremum);
    t[i].area = area;
    t[i].substance = substance;
    // The count only grows, so peaks may be set in any order.
    t.markCount = std::max(t.markCount, i);
}

// Expected texts worked by hand (and with printf for the roundings).
TEST(PeakRow, FileLinesKeepEveryColumnAndReadBack) {
    auto s = RowState();
    // The apex at 104 x 0.1 s = 10.4 s is 0.17 min, the width of 9 points is 0.9 s, the height of
    // 2097 units is 9.999 mV, and the area of 209715.2 units x points is 100 mV.s, or 66.67 % of
    // the total.
    SetPeak(*s, 1, 100, 104, 109, 'M', 2097, 209715.2, "Бензол"_cp);
    SetPeak(*s, 2, 109, 112, 120, 'E', 1000, 104857.6, "?");
    s->peaks.totalArea = 314572.8;

    const std::string first = PeakRowLine(PeakRowOf(*s, 1, 1.5));
    // Without a concentration the C column holds "-"; kind 'E' has no asymmetry either.
    const std::string second = PeakRowLine(PeakRowOf(*s, 2, std::nullopt));
    EXPECT_EQ(first,
              "  1    0.17     9.999    0.9     1.2   100.000   66.67     1.500    Бензол"_cp);
    EXPECT_EQ(second, "  2    0.19     4.768    1.1   -        50.000   33.33        -     ?");
    EXPECT_EQ(first.find("Бензол"_cp), 68u);  // name from character 69

    // Reading gives back the rounded values, 0.17 and not 0.1733. The asymmetry stays a padded
    // text, since it may be a dash, while a dash for C reads as no value.
    const PeakRowFields a = ReadPeakRow(first);
    EXPECT_EQ(a.n, 1);
    EXPECT_DOUBLE_EQ(a.t, 0.17);
    EXPECT_DOUBLE_EQ(a.h, 9.999);
    EXPECT_DOUBLE_EQ(a.b, 0.9);
    EXPECT_EQ(a.kAss, "     1.2");
    EXPECT_DOUBLE_EQ(a.s, 100.0);
    EXPECT_DOUBLE_EQ(a.sPercent, 66.67);
    ASSERT_TRUE(a.c.has_value());
    EXPECT_DOUBLE_EQ(*a.c, 1.5);
    EXPECT_EQ(a.substance, "Бензол"_cp);

    const PeakRowFields b = ReadPeakRow(second);
    EXPECT_EQ(b.kAss, "   -    ");
    EXPECT_FALSE(b.c.has_value());
    EXPECT_EQ(b.substance, "?");

    // The last argument picks other column widths: the number takes 4 characters here and 3 in the
    // file line.
    const PeakRowTexts grid = PeakRowOf(*s, 2, std::nullopt, true);
    EXPECT_EQ(grid.n, "   2");
    EXPECT_EQ(grid.c, "    - ");
}

TEST(PeakRow, AsymmetryRoundsHalvesToEvenInEightCharacters) {
    struct Case {
        int start, apex, end;
        char kind;
        const char* text;
    } cases[] = {
        {10, 14, 19, 'M', "     1.2"},  // 5 / 4 = 1.25
        {10, 14, 21, 'M', "     1.8"},  // 7 / 4 = 1.75
        {10, 10, 15, 'M', "     5.0"},  // apex = start: denominator 1
        {10, 10, 10, 'M', "     0.0"},  // one point wide
        {10, 14, 21, 'B', "   -    "}, {10, 14, 21, 'G', "   -    "},
    };
    // The ratio is (end - apex) / (apex - start). 1.25 and 1.75 are exact in binary and so true
    // halves: rounding to even gives 1.2 and 1.8, where rounding halves up would give 1.3 for the
    // first.
    for (const auto& c : cases) {
        PeakTable t;
        t.markCount = 1;
        t[1].start = static_cast<std::uint16_t>(c.start);
        t[1].apex = static_cast<std::uint16_t>(c.apex);
        t[1].end = static_cast<std::uint16_t>(c.end);
        t[1].kind = c.kind;
        EXPECT_EQ(AsymmetryText(t, 1), c.text)
            << c.start << " " << c.apex << " " << c.end << c.kind;
    }
}

TEST(PeakRow, LargeValuesTakeTheExponentFormAndShiftTheRow) {
    auto s = RowState();
    s->header.gainExponent = 6;                        // one unit = 4768.37 mV
    SetPeak(*s, 1, 100, 104, 109, 'M', 26, 0.0, "?");  // h = 123977.66 mV
    s->peaks.totalArea = 1;
    // From 100000 on a value takes the exponent form, 10 characters in a column of 9, which pushes
    // everything behind it one place to the right.
    const PeakRowTexts r = PeakRowOf(*s, 1, 250000.0);
    EXPECT_EQ(r.h, " 1.2E+0005");
    EXPECT_EQ(r.c, " 2.5E+0005");
    const std::string line = PeakRowLine(r);
    EXPECT_EQ(line.size(), 68u + 1 + 1 + 1);  // h and C one wider each, then "?"
    EXPECT_EQ(line.back(), '?');

    // The threshold: just below stays in the fixed form.
    EXPECT_EQ(WideNumberText(99999.9, 9, 3), "99999.900");
    EXPECT_EQ(WideNumberText(100000.0, 9, 3), " 1.0E+0005");
    EXPECT_EQ(WideNumberText(100000.0, 8, 2), " 1.0E+0005");
    // The threshold looks at the signed value, so a large negative number keeps the fixed form and
    // overruns its width, 11 characters for 9.
    EXPECT_EQ(WideNumberText(-123456.0, 9, 3), "-123456.000");
}

TEST(PeakRow, RelativeCriterionShowsTheRatioToTheReferencePeak) {
    auto s = RowState();
    SetPeak(*s, 1, 590, 600, 610, 'M', 100, 1, "?");
    SetPeak(*s, 2, 290, 300, 310, 'M', 100, 1, "?");
    EXPECT_EQ(TimeText(*s, 1), "    1.00");  // 60 s
    s->params.criterion = IdentCriterion::RelativeTime;
    s->params.referencePeak = 2;
    // 600 / 300 points; a ratio has three decimals where minutes have two.
    EXPECT_EQ(TimeText(*s, 1), "   2.000");
    EXPECT_EQ(TimeText(*s, 2), "   1.000");
    s->params.referencePeak = 3;  // no such peak: no division
    EXPECT_EQ(TimeText(*s, 1), "   0.000");
    // The reference number is valid again, so the zero apex alone is tested: a ratio to time 0 is
    // shown as 0.
    s->params.referencePeak = 2;
    s->peaks[2].apex = 0;
    EXPECT_EQ(TimeText(*s, 1), "   0.000");
}

TEST(PeakRow, ZeroDivisorsOfTheShareAreReplacedOnce) {
    auto s = RowState();
    s->header.gainExponent = 4;  // one unit = 47.6837 mV
    SetPeak(*s, 1, 10, 12, 14, 'M', 100, 0.0, "?");
    SetPeak(*s, 2, 20, 22, 24, 'M', 100, 2000.0, "?");
    // With an internal standard the share is taken against the standard peak's area, not the
    // total. The zero area of peak 1 becomes 1, so peak 2 shows 2000 / 1 x 100 = 200000 %, large
    // enough for the exponent form.
    s->params.quantMethod = QuantMethod::InternalStandard;
    s->params.standardPeak = 1;
    s->peaks.totalArea = 2000;
    PrepareAreaShares(*s);
    EXPECT_EQ(s->peaks[1].area, 1.0);  // the stored area changes
    EXPECT_EQ(PeakRowOf(*s, 1, std::nullopt).sPercent, "  100.00");
    EXPECT_EQ(PeakRowOf(*s, 2, std::nullopt).sPercent, " 2.0E+0005");
    // S of the standard row shows the replaced area too.
    EXPECT_EQ(PeakRowOf(*s, 1, std::nullopt).s, "    4.768");  // 1 x 0.1 s x 47.68 mV

    // Absolute method: a zero total becomes 1 and the standard's zero area
    // is replaced all the same.
    auto a = RowState();
    SetPeak(*a, 1, 10, 12, 14, 'M', 100, 0.0, "?");
    SetPeak(*a, 2, 20, 22, 24, 'M', 0.0, 0.0, "?");
    a->params.standardPeak = 2;
    // The total and the area of standard peak 2 are both zero before this call. Afterwards peak 2
    // is 1 of 1, or 100 %, and peak 1 is 0 of 1.
    PrepareAreaShares(*a);
    EXPECT_EQ(a->peaks.totalArea, 1.0);
    EXPECT_EQ(a->peaks[2].area, 1.0);
    EXPECT_EQ(PeakRowOf(*a, 2, std::nullopt).sPercent, "  100.00");
    EXPECT_EQ(PeakRowOf(*a, 1, std::nullopt).sPercent, "    0.00");

    // A standard number beyond the table never reads outside it.
    a->params.quantMethod = QuantMethod::InternalStandard;
    a->params.standardPeak = 300;
    PrepareAreaShares(*a);
    EXPECT_EQ(AreaShare(*a, 1), 0.0);
}

}  // namespace
}  // namespace ks
