// The trend graph of one substance of a theme: time since the first result
// in days against the content in per cent of the first result, the kept rows
// joined and fitted by a straight line, a cursor reading off time, content
// and date. The numbers and the geometry are here as plain functions; the
// drawing goes on any canvas (the window, its picture files, the printer).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_state.h"
#include "results/theme_file.h"
#include "view/canvas.h"
#include "view/plot_frame.h"

namespace ks {

// Days since 31 December 1980 (1 January 1981 is day 1); a year divisible by
// 4 has 366 days and a February of 29.
long long ThemeDayNumber(int day, int month, int year);
// Of a date text dd.mm.yyyy.
long long ThemeDayNumber(std::string_view date);

struct CalendarDate {
    int day = 1, month = 1, year = 1981;
};
CalendarDate DateOfDayNumber(long long dayNumber);

// The first letter of the theme's time unit word: the x title after "t-to,"
// and the units per day the date readout divides by. Other letters: no
// label and no factor (the date is then not read off).
struct TimeUnit {
    std::string label;
    std::optional<double> perDay;
};
TimeUnit TimeUnitOf(std::string_view word);

// The points of one substance column: t in days from row 1, y in per cent of
// row 1, the keep flags; all rows, the marked ones included.
struct TrendSeries {
    std::vector<double> t, y;
    std::vector<bool> keep;
    long long firstDay = 0;
};

// The series of substance column `column` (from 1); nullopt when the first
// value is 0 (nothing to take per cent of) or the theme has no rows.
std::optional<TrendSeries> TrendSeriesOf(const Theme& theme, std::size_t column);

struct DataRanges {
    double xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;
};
// Over all rows, from -1e9 for the maxima and 1e9 for the minima.
DataRanges RangesOf(const TrendSeries& series);

// The least-squares line over the kept points: y = a t + b and r. Undefined
// (nullopt) with no kept point, or when den = 0 while num is not.
struct TrendFit {
    double a = 0, b = 0, r = 0;
};
std::optional<TrendFit> FitTrend(const TrendSeries& series);

// The scales: rounded axis ends, steps halved until each axis has more than
// 3 intervals, whole pixels per interval, label decimals; `area` is the plot
// frame in pixels (on the screen left 36, top 4, right width - 4, bottom
// height - 14), its data range the rounded axis ends.
struct TrendScales {
    DataRanges ranges;
    double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    double sx = 0, sy = 0;
    int nx = 0, ny = 0;
    int lenX = 0, lenY = 0;
    int decimalsX = 0, decimalsY = 0;
    double kx = 0, ky = 0;
    PlotFrame area;

    int PointX(double t) const;  // left + [kx (t - x low)]
    int PointY(double y) const;  // bottom - [ky (y - y low)]
    double TimeAt(int column) const;
    double ValueAt(int row) const;
};

// The screen's frame for a picture area of width x height pixels.
PlotFrame TrendArea(int width, int height);
// nullopt when the time range is shorter than 1 ("Мало точек") or the
// ranges leave no whole pixel to an interval.
std::optional<TrendScales> ChooseTrendScales(const PlotFrame& area, DataRanges ranges);

// The ranges of a zoom rectangle: its horizontal extent as the time range,
// its vertical one (not above the top edge) as the content range.
DataRanges ZoomRanges(const TrendScales& scales, int x1, int y1, int x2, int y2);

// The readouts at cursor column c: "Время" (8, 1 decimal), "Содерж." (8, 3
// decimals, or "  *" beyond the last row), "Дата" (d.m.yyyy; empty without
// a unit factor).
struct TrendReadout {
    std::string time, content, date;
};
TrendReadout ReadoutAt(const TrendSeries& series, const TrendScales& scales, const TimeUnit& unit,
                       int column);

// a, b and r as the panel shows them: 10 characters, 5 decimals.
std::string FitText(double v);

struct TrendStyle {
    int fontSize = 11;
    int square = 4;  // width of the point squares
    std::string xTitle;
};

// Clears `clear` to white, then axes and grid, the points (green squares,
// maroon ones and the maroon line for kept rows), the fitted line when given
// and the cursor (red, exclusive-or) at column `cursor`.
void DrawTrendGraph(Canvas& canvas, const TrendSeries& series, const TrendScales& scales,
                    const std::optional<TrendFit>& fit, int cursor, const TrendStyle& style,
                    const PlotFrame& clear);
// The cursor line alone, exclusive-or: drawn twice it is gone.
void DrawTrendCursor(Canvas& canvas, const TrendScales& scales, int cursor);

// The printed page: the graph in a frame of the page, "t-to, дней", the
// lines "a=", "b=", "r=" near the right edge, "Тема: " and "Вещество: " at
// the top. Font 8, squares 8 pixels wide.
void PrintTrendGraph(Canvas& canvas, int pageWidth, int pageHeight, const TrendSeries& series,
                     const TrendFit& fit, const std::string& theme, const std::string& substance);

struct RgbImage;

// "Запись изображения в файл": the counter "npict" of the template folder
// read (a missing one counts as 0), the picture saved in the documents folder
// as n + 1 in the chosen formats and n + 1 written back. A number whose file
// is already there is passed over, so no earlier picture is replaced.
// Returns the files written. Throws IoError.
std::vector<std::filesystem::path> SaveTrendPicture(const WorkState& state, const RgbImage& image);

}  // namespace ks
