/*
 * Follows a theme's results from rows to picture: dates become day numbers, values become per cent
 * of the first row, a line is fitted and axis scales are chosen. Readouts, zoom and drawing then
 * map between pixels and data through those scales. Several tests share one small theme of March
 * 2001 in a 400 by 300 area, so a change in the scales shows up in more than one place. Saving is
 * checked separately, through files and a counter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp1251.h"
#include "results/theme_file.h"
#include "results/trend.h"
#include "support/case_name.h"
#include "support/program_folder.h"
#include "view/picture_files.h"
#include "view/recording_canvas.h"

namespace ks {
namespace {

struct DayCase {
    const char* name;
    const char* date;
    long long day;  // worked by hand: whole years, whole months, the day
};

class DayNumbers : public ::testing::TestWithParam<DayCase> {};

// Day 1 is 01.01.1981. For 29.02.2000, 19 years make 6935 days, 4 leap days bring 6939, and 31 +
// 29 give 6999. The day is compared as well, since a round trip alone would accept a day past the
// end of its month.
TEST_P(DayNumbers, CountFromTheLastDayOf1980AndBack) {
    const DayCase& c = GetParam();
    EXPECT_EQ(ThemeDayNumber(c.date), c.day);
    const CalendarDate d = DateOfDayNumber(c.day);
    EXPECT_EQ(ThemeDayNumber(d.day, d.month, d.year), c.day);
    EXPECT_EQ(d.day, std::stoi(std::string(c.date).substr(0, 2)));
}

INSTANTIATE_TEST_SUITE_P(Dates, DayNumbers,
                         ::testing::Values(DayCase{"FirstDay", "01.01.1981", 1},
                                           DayCase{"EndOf1981", "31.12.1981", 365},
                                           DayCase{"AfterLeap1984", "01.01.1985", 1462},
                                           DayCase{"LeapFebruary", "29.02.2000", 6999},
                                           DayCase{"March2001", "01.03.2001", 7365}),
                         test::CaseName{});

Theme ThemeOf(const std::vector<std::pair<const char*, const char*>>& rows) {
    Theme t;
    t.substances = {"A"};
    for (const auto& [date, value] : rows) {
        ThemeRow r;
        r.date = date;
        r.values = {value};
        t.rows.push_back(r);
    }
    return t;
}

// Days 0, 10 and 30 with 100, 110 and 130 per cent: a straight line of slope 1.
const Theme kMarch =
    ThemeOf({{"01.03.2001", "   2.000"}, {"11.03.2001", "   2.200"}, {"31.03.2001", "   2.600"}});

TEST(TrendSeries, TimeInDaysAndContentInPerCentOfTheFirstRow) {
    const auto s = TrendSeriesOf(kMarch, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->t, (std::vector<double>{0, 10, 30}));
    EXPECT_DOUBLE_EQ(s->y[1], 110);
    EXPECT_DOUBLE_EQ(s->y[2], 130);
    EXPECT_EQ(s->firstDay, 7365);
    // The first value is the divisor of the percentages, so 0 there gives no series; a theme
    // without rows gives none either.
    EXPECT_FALSE(TrendSeriesOf(ThemeOf({{"01.03.2001", "   0.000"}, {"11.03.2001", "1"}}), 1));
    EXPECT_FALSE(TrendSeriesOf(Theme{}, 1));
}

struct FitCase {
    const char* name;
    std::vector<double> t, y;
    std::vector<bool> keep;
    bool defined;
    double a, b, r;
};

class Fits : public ::testing::TestWithParam<FitCase> {};

// The line is a * t + b, with r as the correlation. One kept point has no spread in time and still
// gives a line, with slope 100000 through its value; no kept point gives no fit.
TEST_P(Fits, LeastSquaresOverTheKeptPoints) {
    const FitCase& c = GetParam();
    const TrendSeries s{c.t, c.y, c.keep, 0};
    const auto f = FitTrend(s);
    ASSERT_EQ(f.has_value(), c.defined);
    if (!f) return;
    EXPECT_NEAR(f->a, c.a, 1e-12);
    EXPECT_NEAR(f->b, c.b, 1e-9);
    EXPECT_NEAR(f->r, c.r, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Points, Fits,
    ::testing::Values(
        FitCase{"Rising", {0, 10, 30}, {100, 110, 130}, {true, true, true}, true, 1, 100, 1},
        FitCase{"Falling", {0, 10, 30}, {100, 90, 70}, {true, true, true}, true, -1, 100, -1},
        FitCase{
            "MarkedRowLeftOut", {0, 10, 20}, {100, 500, 120}, {true, false, true}, true, 1, 100, 1},
        FitCase{"OneKeptPoint", {0, 10}, {100, 120}, {true, false}, true, 100000, 100, 1},
        FitCase{"NoKeptPoint", {0, 10}, {100, 120}, {false, false}, false, 0, 0, 0}),
    test::CaseName{});

// The scale ends one step beyond the data, at 40 for 30. Its origin is pixel (36, 286) with y
// growing downwards, so day 10 is 36 + 90 = 126 and 110 per cent is 286 - 70 = 216.
TEST(TrendScales, MarchRowsGiveFourIntervalsEach) {
    const auto s = ChooseTrendScales(TrendArea(400, 300), {0, 30, 100, 130});
    ASSERT_TRUE(s);
    // Worked by hand: steps 10, ends 0..40 and 100..140, 360 / 4 and 282 / 4 pixels.
    EXPECT_EQ(s->sx, 10);
    EXPECT_EQ(s->xHigh, 40);
    EXPECT_EQ(s->nx, 4);
    EXPECT_EQ(s->yLow, 100);
    EXPECT_EQ(s->yHigh, 140);
    EXPECT_EQ(s->ny, 4);
    EXPECT_EQ(s->lenX, 90);
    EXPECT_EQ(s->lenY, 70);
    EXPECT_EQ(s->decimalsX, 0);
    EXPECT_EQ(s->PointX(10), 126);
    EXPECT_EQ(s->PointY(110), 216);
}

// A step of 1 would cover 0 to 3 in three intervals, so it is halved to 0.5, giving 0 to 2.5 in
// five. On the other axis a step of 10 already gives six.
TEST(TrendScales, StepIsHalvedUntilMoreThanThreeIntervals) {
    const auto s = ChooseTrendScales(TrendArea(400, 300), {0, 2, 100, 150});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sx, 0.5);
    EXPECT_EQ(s->xHigh, 2.5);
    EXPECT_EQ(s->nx, 5);
    EXPECT_EQ(s->decimalsX, 1);
    EXPECT_EQ(s->sy, 10);
    EXPECT_EQ(s->ny, 6);
}

TEST(TrendScales, TimeRangeShorterThanOneDayIsTooFewPoints) {
    EXPECT_FALSE(ChooseTrendScales(TrendArea(400, 300), {0, 0, 100, 100}));
    EXPECT_FALSE(ChooseTrendScales(TrendArea(400, 300), {0, 0.5, 100, 120}));
}

TEST(TrendReadouts, InterpolateTheRowsAroundTheCursor) {
    const auto series = TrendSeriesOf(kMarch, 1);
    const auto s = ChooseTrendScales(TrendArea(400, 300), RangesOf(*series));
    ASSERT_TRUE(s);
    // 45 pixels are half of a 90-pixel step of 10 days: day 5, halfway from 100 to 110 per cent.
    // Pixel 396 is day 40, past the last row, so there is nothing to interpolate.
    const TrendReadout mid = ReadoutAt(*series, *s, TimeUnitOf("days"), 36 + 45);
    EXPECT_EQ(mid.time, "     5.0");
    EXPECT_EQ(mid.content, " 105.000");
    EXPECT_EQ(mid.date, "6.3.2001");
    const TrendReadout beyond = ReadoutAt(*series, *s, TimeUnitOf("days"), 396);
    EXPECT_EQ(beyond.content, "  *");
    // The date readout divides by the unit's factor; an unknown unit has none.
    EXPECT_EQ(ReadoutAt(*series, *s, TimeUnitOf("hours"), 36 + 45 * 24).date, "6.3.2001");
    EXPECT_EQ(ReadoutAt(*series, *s, TimeUnitOf("x"), 81).date, "");
    EXPECT_EQ(TimeUnitOf("n").label, "min");
    EXPECT_EQ(TimeUnitOf("min").label, "mon");  // the first letter decides
    EXPECT_EQ(TimeUnitOf("mon").perDay, 0.0333);
}

TEST(TrendZoom, RectangleGivesTheNewRanges) {
    const auto s = ChooseTrendScales(TrendArea(400, 300), {0, 30, 100, 130});
    ASSERT_TRUE(s);
    // Pixel 306 is day 30. The graph is 282 pixels high at 7 pixels per unit, so the y of 0 is
    // held at 140.29.
    const DataRanges r = ZoomRanges(*s, 126, 216, 36 + 90 * 3, 0);
    EXPECT_DOUBLE_EQ(r.xFrom, 10);
    EXPECT_DOUBLE_EQ(r.xTo, 30);
    EXPECT_DOUBLE_EQ(r.yFrom, 110);
    EXPECT_DOUBLE_EQ(r.yTo, 100 + 282 / 7.0);  // the top edge, not above it
}

TEST(TrendDrawing, MarkedRowKeepsItsGreenSquareOnly) {
    Theme theme = kMarch;
    theme.rows[1].keep = false;
    const auto series = TrendSeriesOf(theme, 1);
    const auto s = ChooseTrendScales(TrendArea(400, 300), RangesOf(*series));
    ASSERT_TRUE(s);
    RecordingCanvas c;
    TrendStyle style;
    style.xTitle = "t-to,days";
    DrawTrendGraph(c, *series, *s, FitTrend(*series), 100, style,
                   PlotFrame::Of(0, 0, 399, 299, 0, 1, 0, 1));
    const auto fills = c.Of(DrawOp::Fill);
    int green = 0;
    for (const DrawOp& f : fills) green += f.brush == colors::kGreen ? 1 : 0;
    EXPECT_EQ(green, 3);
    // x1 + 2 is the centre of a square: 36 and 306 are days 0 and 30, and the marked day 10, at
    // 126, is absent.
    std::vector<int> maroonSquares;
    for (const DrawOp& r : c.Of(DrawOp::Rect))
        if (r.pen.color == colors::kMaroon) maroonSquares.push_back(r.x1 + 2);
    EXPECT_EQ(maroonSquares, (std::vector<int>{36, 306}));
    // The maroon line goes from row 1 to row 3, past the marked row.
    const auto maroon = c.LinesIn(colors::kMaroon);
    ASSERT_EQ(maroon.size(), 2u);
    EXPECT_EQ(maroon[1].x1, 36);
    EXPECT_EQ(maroon[1].x2, 306);
    // The cursor: red, exclusive-or, inside the frame.
    const auto red = c.LinesIn(colors::kRed);
    ASSERT_EQ(red.size(), 1u);
    // Drawing the same line again in exclusive-or mode restores what was under it, so the cursor
    // can move without a redraw of the graph.
    EXPECT_EQ(red[0].pen.mode, PenMode::Xor);
    EXPECT_EQ(red[0].x1, 100);
    EXPECT_EQ(red[0].y1, 6);
    EXPECT_EQ(red[0].y2, 284);
    EXPECT_EQ(c.TextsEqual("C/Co,%").size(), 1u);
    EXPECT_EQ(c.TextsEqual("t-to,days").size(), 1u);
    // No label at 0 on either axis.
    EXPECT_TRUE(c.TextsEqual("     0").empty());
    EXPECT_EQ(c.TextsEqual("    10").size(), 1u);
    EXPECT_EQ(c.TextsEqual("  110").size(), 1u);
}

// The counter holds the last number used. After 7 comes 8, but 8.bmp exists and is left as it was,
// so 9 is taken and stored. One enabled format gives one path.
TEST(TrendPicture, CounterGivesTheNextNumberAndSkipsTakenNames) {
    ProgramFolder folder;
    WorkState state;
    state.programFolder = folder.Root();
    state.documentsFolder = folder.Root() / "ksdoc";
    fs::create_directories(state.documentsFolder);
    state.pictureFormats = {true, false, false};
    const RgbImage image(4, 3);
    // No counter yet: the first picture is 1.
    EXPECT_EQ(SaveTrendPicture(state, image),
              (std::vector<fs::path>{state.documentsFolder / "1.bmp"}));
    EXPECT_EQ(folder.Read("doc/npict"), "1\r\n");
    folder.Put("doc/npict", "7\r\n");
    folder.Put("ksdoc/8.bmp", "earlier");
    EXPECT_EQ(SaveTrendPicture(state, image),
              (std::vector<fs::path>{state.documentsFolder / "9.bmp"}));
    EXPECT_EQ(folder.Read("ksdoc/8.bmp"), "earlier");
    EXPECT_EQ(folder.Read("doc/npict"), "9\r\n");
    EXPECT_EQ(folder.Read("ksdoc/9.bmp").substr(0, 2), "BM");
}

}  // namespace
}  // namespace ks
