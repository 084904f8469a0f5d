/*
 * Turns dated results into day offsets and per cent values, fits a straight line through the kept
 * ones, draws or prints the graph, and saves a ready image under the next free number.
 * TrendSeriesOf builds the series; RangesOf or ZoomRanges gives the extent from which
 * ChooseTrendScales makes the scales shared by drawing, cursor and readout. Drawing goes from data
 * to pixels with PointX and PointY, while zoom and readout go back with TimeAt and ValueAt.
 * Series, fit and scales are optional results, to be tested before use.
 */
#include "results/trend.h"

#include <algorithm>
#include <cmath>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/numbers.h"
#include "view/picture_files.h"

namespace ks {

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Dates far beyond any analysis still end: the years are counted within this.
constexpr int kLastYear = 100000;

bool Leap(int year) {
    return year % 4 == 0;
}
int YearDays(int year) {
    return Leap(year) ? 366 : 365;
}
int MonthDays(int month, int year) {
    return month == 2 && Leap(year) ? 29 : kMonthDays[month - 1];
}

// The clamp comes before the narrowing to int, so a point far outside a zoomed range still gives a
// valid coordinate.
int Pixel(double v) {
    return static_cast<int>(std::clamp<long long>(Rnd(v), -kPixelLimit, kPixelLimit));
}

// Label decimals of an axis step.
int StepDecimals(double step) {
    // Otherwise counts the tenfold shifts until the step is whole: 0.5 gives 1, 0.25 gives 2, 5
    // gives 0. The cap of 10 ends the loop for steps that binary fractions never make whole.
    if (step < 0.1) return 3;
    int d = 0;
    for (double v = step; v != std::floor(v) && d < 10; v *= 10) ++d;
    return d;
}

// The axis ends and intervals of one axis, the step halved until there are
// more than 3; false when that does not come.
bool RoundAxis(double from, double to, double& step, double& low, double& high, int& n) {
    // The step comes in as a first guess and goes out as the one used. For 0 to 20 with step 10
    // the high end is 30, only 3 intervals; step 5 gives a high end of 25 and 5 intervals. The
    // extra 1 in the high end leaves room above a value lying exactly on a step.
    for (int tries = 0; tries < 200; ++tries) {
        low = step * static_cast<double>(Trunc(from / step));
        high = step * (static_cast<double>(Trunc(to / step)) + 1);
        n = static_cast<int>(std::clamp<long long>(Rnd((high - low) / step), 0, kPixelLimit));
        if (n > 3) return true;
        step /= 2;
    }
    return false;
}

}  // namespace

// Whole years, then whole months, then the day: 1 March 1981 is 31 + 28 + 1 = 60. The bound of 12
// on the month keeps MonthDays inside its table whatever was read.
long long ThemeDayNumber(int day, int month, int year) {
    long long n = 0;
    for (int y = 1981; y < year && y < kLastYear; ++y) n += YearDays(y);
    for (int m = 1; m < month && m <= 12; ++m) n += MonthDays(m, year);
    return n + day;
}

long long ThemeDayNumber(std::string_view date) {
    return ThemeDayNumber(static_cast<int>(ReadInt(Field(date, 1, 2))),
                          static_cast<int>(ReadInt(Field(date, 4, 2))),
                          static_cast<int>(ReadInt(Field(date, 7, 4))));
}

CalendarDate DateOfDayNumber(long long n) {
    CalendarDate d;
    // The first loop steps back for days before 1981, the second takes off full years, and what
    // remains is split into months. Day 60 loses 31 and then 28, leaving 1 March; day 0 gains the
    // 366 days of 1980 and ends as 31 December.
    int year = 1981;
    while (n < 1 && year > -kLastYear) n += YearDays(--year);
    while (n > YearDays(year) && year < kLastYear) n -= YearDays(year++);
    int month = 1;
    while (month < 12 && n > MonthDays(month, year)) n -= MonthDays(month++, year);
    d.day = static_cast<int>(n);
    d.month = month;
    d.year = year;
    return d;
}

TimeUnit TimeUnitOf(std::string_view word) {
    // An empty word has no first character to read, so a zero character sends it to the default
    // case.
    switch (word.empty() ? '\0' : word[0]) {
        case 'd':
            return {"days", 1};
        case 'h':
            return {"hour", 24};
        case 'm':
            return {"mon", 0.0333};
        case 'n':
            return {"min", 1440};
        default:
            return {"", std::nullopt};
    }
}

std::optional<TrendSeries> TrendSeriesOf(const Theme& theme, std::size_t column) {
    if (theme.rows.empty() || column < 1) return std::nullopt;
    // A row with too few values counts as 0 instead of being skipped, so the series keeps one
    // point per row and t, y and keep share their index.
    const auto value = [column](const ThemeRow& row) {
        return column <= row.values.size() ? ReadReal(row.values[column - 1]) : 0.0;
    };
    const double first = value(theme.rows[0]);
    if (first == 0) return std::nullopt;
    TrendSeries s;
    s.firstDay = ThemeDayNumber(theme.rows[0].date);
    for (const ThemeRow& row : theme.rows) {
        s.t.push_back(static_cast<double>(ThemeDayNumber(row.date) - s.firstDay));
        // With a first value of 50, a later 40 becomes 80 per cent; the test for 0 above protects
        // this division.
        s.y.push_back(value(row) / first * 100);
        s.keep.push_back(row.keep);
    }
    return s;
}

DataRanges RangesOf(const TrendSeries& s) {
    // An empty series leaves the ends crossed, which makes the time range negative and has
    // ChooseTrendScales refuse it.
    DataRanges r{1000000000, -1000000000, 1000000000, -1000000000};
    for (std::size_t i = 0; i < s.t.size(); ++i) {
        r.xFrom = std::min(r.xFrom, s.t[i]);
        r.xTo = std::max(r.xTo, s.t[i]);
        r.yFrom = std::min(r.yFrom, s.y[i]);
        r.yTo = std::max(r.yTo, s.y[i]);
    }
    return r;
}

std::optional<TrendFit> FitTrend(const TrendSeries& s) {
    double n = 0, st = 0, sy = 0, sty = 0, stt = 0, syy = 0;
    for (std::size_t i = 0; i < s.t.size(); ++i) {
        if (!s.keep[i]) continue;
        n += 1;
        st += s.t[i];
        sy += s.y[i];
        sty += s.t[i] * s.y[i];
        stt += s.t[i] * s.t[i];
        syy += s.y[i] * s.y[i];
    }
    if (n == 0) return std::nullopt;
    // For the points (0, 100) and (10, 80): num = 2 * 800 - 10 * 180 = -200 and den = 2 * 100 -
    // 100 = 100, so a = -2, b = (180 + 20) / 2 = 100 and r = -200 / (10 * 20) = -1.
    const double num = n * sty - st * sy;
    const double den = n * stt - st * st;
    TrendFit f;
    // One kept point, or several at the same time, has no finite slope; a fixed steep one is used
    // and b still carries the line through the mean.
    if (den == 0) {
        if (num != 0) return std::nullopt;
        f.a = 100000;
    } else {
        f.a = num / den;
    }
    // Rounding can push these differences slightly below zero, hence the absolute values under the
    // roots. A zero product, as with equal contents throughout, gives r = 1 instead of a division
    // by zero.
    const double rden = std::sqrt(std::fabs(den)) * std::sqrt(std::fabs(n * syy - sy * sy));
    f.r = rden == 0 ? 1 : num / rden;
    f.b = (sy - f.a * st) / n;
    return f;
}

int TrendScales::PointX(double t) const {
    return area.left + Pixel(kx * (t - xLow));
}
// Pixel rows grow downwards, so the content is measured up from the bottom edge.
int TrendScales::PointY(double y) const {
    return area.bottom - Pixel(ky * (y - yLow));
}
double TrendScales::TimeAt(int column) const {
    return xLow + (column - area.left) / kx;
}
double TrendScales::ValueAt(int row) const {
    return yLow + (area.bottom - row) / ky;
}

PlotFrame TrendArea(int width, int height) {
    // The left and bottom margins hold the axis labels. The data range 0 to 1 is only a filler
    // until ChooseTrendScales puts in the axis ends.
    return PlotFrame::Of(36, 4, width - 4, height - 14, 0, 1, 0, 1);
}

std::optional<TrendScales> ChooseTrendScales(const PlotFrame& area, DataRanges r) {
    TrendScales s;
    const double dx = r.xTo - r.xFrom;
    // Written as a negated comparison so that a NaN range is refused too.
    if (!(dx >= 1) || !std::isfinite(dx)) return std::nullopt;
    double dy = r.yTo - r.yFrom;
    // A flat series would have no height and no logarithm: 100 throughout is widened to 99.95 to
    // 100.05.
    if (dy < 0.1) {
        dy += 0.1;
        r.yTo += 0.05;
        r.yFrom -= 0.05;
    }
    if (!std::isfinite(dy)) return std::nullopt;
    s.ranges = r;
    // The first guess is a power of ten no larger than the range: 30 days give 10, which RoundAxis
    // then halves as needed.
    s.sx = std::pow(10.0, static_cast<double>(Trunc(std::log10(dx))));
    s.sy = std::pow(10.0, static_cast<double>(Trunc(std::log10(dy))));
    if (!RoundAxis(r.xFrom, r.xTo, s.sx, s.xLow, s.xHigh, s.nx)) return std::nullopt;
    if (!RoundAxis(r.yFrom, r.yTo, s.sy, s.yLow, s.yHigh, s.ny)) return std::nullopt;
    // Integer division drops the spare pixels: a width of 503 with 4 intervals gives 125 each and
    // leaves 3 unused.
    s.lenX = (area.right - area.left) / s.nx;
    s.lenY = (area.bottom - area.top) / s.ny;
    if (s.lenX < 1 || s.lenY < 1) return std::nullopt;
    s.decimalsX = StepDecimals(s.sx);
    s.decimalsY = StepDecimals(s.sy);
    // Taken from the whole-pixel intervals, not from the frame width, so that points agree with
    // the grid. With 4 intervals of 125 pixels over 0 to 40, day 30 lies at pixel 375, exactly the
    // third line.
    s.kx = static_cast<double>(s.lenX) * s.nx / (s.xHigh - s.xLow);
    s.ky = static_cast<double>(s.lenY) * s.ny / (s.yHigh - s.yLow);
    s.area = PlotFrame::Of(area.left, area.top, area.right, area.bottom, s.xLow, s.xHigh, s.yLow,
                           s.yHigh);
    return s;
}

DataRanges ZoomRanges(const TrendScales& s, int x1, int y1, int x2, int y2) {
    const int top = s.area.top;
    // The corners may come in any order. The lower edge on the screen has the larger row number
    // and so gives the smaller content.
    return {s.TimeAt(std::min(x1, x2)), s.TimeAt(std::max(x1, x2)),
            s.ValueAt(std::max({y1, y2, top})), s.ValueAt(std::max(std::min(y1, y2), top))};
}

TrendReadout ReadoutAt(const TrendSeries& s, const TrendScales& scales, const TimeUnit& unit,
                       int column) {
    TrendReadout out;
    const double tc = scales.TimeAt(column);
    out.time = FixedText(tc, 8, 1);
    if (s.t.empty() || tc > s.t.back()) {
        out.content = "  *";
    } else {
        // Finds the first row later than the cursor, which relies on rows in time order. Between
        // (0, 100) and (10, 80) a cursor at 4 reads 100 + 4 * -20 / 10 = 92. Passing over equal
        // times keeps the divisor above zero; before the first row its own value is shown.
        std::size_t i = 0;
        while (i < s.t.size() && !(s.t[i] > tc)) ++i;
        double v = s.y.back();
        if (i == 0)
            v = s.y[0];
        else if (i < s.t.size())
            v = s.y[i - 1] + (tc - s.t[i - 1]) * (s.y[i] - s.y[i - 1]) / (s.t[i] - s.t[i - 1]);
        out.content = FixedText(v, 8, 3);
    }
    if (unit.perDay) {
        const CalendarDate d =
            DateOfDayNumber(s.firstDay + static_cast<long long>(Trunc(tc / *unit.perDay)));
        out.date = IntText(d.day) + "." + IntText(d.month) + "." + IntText(d.year);
    }
    return out;
}

std::string FitText(double v) {
    return FixedText(v, 10, 5);
}

// Erasing needs the same column and scales as the drawing did. Copy mode is put back at the end,
// or later lines would invert the picture.
void DrawTrendCursor(Canvas& canvas, const TrendScales& s, int cursor) {
    canvas.SetPenColor(colors::kRed);
    canvas.SetPenWidth(1);
    canvas.SetPenMode(PenMode::Xor);
    canvas.MoveTo(cursor, s.area.top + 2);
    canvas.LineTo(cursor, s.area.bottom - 2);
    canvas.SetPenMode(PenMode::Copy);
}

// The order matters: the clearing would wipe out anything earlier, and the cursor must come last,
// because drawing over it would keep a second exclusive-or from restoring the picture.
void DrawTrendGraph(Canvas& canvas, const TrendSeries& series, const TrendScales& s,
                    const std::optional<TrendFit>& fit, int cursor, const TrendStyle& style,
                    const PlotFrame& clear) {
    const PlotFrame& a = s.area;
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetPenWidth(1);
    canvas.SetBrushColor(colors::kWhite);
    canvas.FillRect(clear.left, clear.top, clear.right + 1, clear.bottom + 1);

    // Axes and grid: navy lines, maroon labels.
    canvas.SetPenColor(colors::kNavy);
    canvas.SetFontColor(colors::kMaroon);
    canvas.SetFontSize(style.fontSize);
    canvas.SetFontRotation(0);
    // Font sizes are pixels on the screen and points on paper: the texts
    // are placed by their drawn size.
    const int textHeight = std::max(1, canvas.TextWidth("00"));
    // One more line than intervals, to close the frame on both sides.
    for (int k = 0; k <= s.nx; ++k) {
        const int x = a.left + k * s.lenX;
        canvas.MoveTo(x, a.top);
        canvas.LineTo(x, a.bottom);
        const double v = s.xLow + k * s.sx;
        if (v == 0) continue;
        const std::string label = FixedText(v, 6, s.decimalsX);
        const int width = canvas.TextWidth(label);
        // The last label stays inside the picture.
        canvas.TextOut(std::min(x - width / 2, clear.right - width), a.bottom + 1, label);
    }
    for (int k = 0; k <= s.ny; ++k) {
        const int y = a.bottom - k * s.lenY;
        canvas.MoveTo(a.left, y);
        canvas.LineTo(a.right, y);
        if (k == 0) continue;
        const std::string label = FixedText(s.yLow + k * s.sy, 5, s.decimalsY);
        canvas.TextOut(a.left - canvas.TextWidth(label) - 2, y - textHeight / 2, label);
    }
    const std::string xTitle = style.xTitle;
    canvas.SetBrushColor(colors::kWhite);
    canvas.TextOut(a.right - canvas.TextWidth(xTitle) - 4, a.bottom - textHeight - 4, xTitle);
    canvas.TextOut(a.left + 4, a.top + 2, "C/Co,%");

    // Points: every row green; kept rows maroon too, joined in order from
    // row 1's point, and they alone make the fit.
    const int half = style.square / 2;
    int prevX = 0, prevY = 0;
    for (std::size_t i = 0; i < series.t.size(); ++i) {
        const int x = s.PointX(series.t[i]), y = s.PointY(series.y[i]);
        if (i == 0) {
            prevX = x;
            prevY = y;
        }
        canvas.SetBrushColor(colors::kGreen);
        canvas.FillRect(x - half, y - half, x + half, y + half);
        // A row not kept leaves the previous point unchanged, so the joining line runs straight
        // past it to the next kept row.
        if (!series.keep[i]) continue;
        canvas.SetPenColor(colors::kMaroon);
        canvas.Rectangle(x - half, y - half, x + half, y + half);
        canvas.MoveTo(prevX, prevY);
        canvas.LineTo(x, y);
        prevX = x;
        prevY = y;
    }
    if (fit) {
        canvas.SetPenColor(colors::kGreen);
        // The line spans the data or zoom range, not the rounded axis, so it does not run on to
        // the axis ends.
        const double from = s.ranges.xFrom, to = s.ranges.xTo;
        canvas.MoveTo(s.PointX(from), s.PointY(fit->a * from + fit->b));
        canvas.LineTo(s.PointX(to), s.PointY(fit->a * to + fit->b));
    }
    canvas.SetBrushColor(colors::kWhite);
    if (cursor >= a.left && cursor <= a.right) DrawTrendCursor(canvas, s, cursor);
}

void PrintTrendGraph(Canvas& canvas, int pageWidth, int pageHeight, const TrendSeries& series,
                     const TrendFit& fit, const std::string& theme, const std::string& substance) {
    // The graph takes the middle of the page; the texts stay above and beside it.
    const int margin = pageWidth / 10;
    // On a page of 2000 x 2800 the frame is 200 to 1600 across and 350 to 1400 down; the fit texts
    // start at 1650.
    const PlotFrame area =
        PlotFrame::Of(margin, pageHeight / 8, pageWidth - 2 * margin, pageHeight / 2, 0, 1, 0, 1);
    const std::optional<TrendScales> scales = ChooseTrendScales(area, RangesOf(series));
    constexpr int kFont = 8;
    canvas.SetFontColor(colors::kBlack);
    canvas.SetFontSize(kFont);
    const int line = pageHeight / 40;
    canvas.TextOut(margin, margin / 2, "Тема: "_cp + theme);
    canvas.TextOut(margin, margin / 2 + line, "Вещество: "_cp + substance);
    // The headings are already printed, so a series without usable scales still gives a page
    // naming its theme and substance.
    if (!scales) return;
    TrendStyle style;
    style.fontSize = kFont;
    style.square = 8;
    style.xTitle = "t-to, дней"_cp;
    // A cursor column left of the frame means no cursor on paper. Only the frame is cleared, which
    // spares the headings above it.
    DrawTrendGraph(canvas, series, *scales, fit, area.left - 1, style, area);
    const int x = area.right + margin / 4;
    canvas.SetFontColor(colors::kBlack);
    canvas.TextOut(x, area.top, "a=" + FitText(fit.a));
    canvas.TextOut(x, area.top + line, "b=" + FitText(fit.b));
    canvas.TextOut(x, area.top + 2 * line, "r=" + FitText(fit.r));
}

std::vector<std::filesystem::path> SaveTrendPicture(const WorkState& state, const RgbImage& image) {
    const std::filesystem::path counter = DocFolder(state) / "npict";
    const auto lines = ReadLinesIfExists(counter);
    long long n = lines && !lines->empty() ? ReadInt(lines->front()) : 0;
    const std::vector<PictureFormat> formats = ChosenFormats(state.pictureFormats);
    // A number is taken if any chosen format has it, so the files of one picture share a number.
    const auto taken = [&](long long k) {
        std::error_code ec;
        for (PictureFormat f : formats)
            if (std::filesystem::exists(state.documentsFolder / (IntText(k) + PictureExtension(f)),
                                        ec))
                return true;
        return false;
    };
    // Counts up at least once: with 7 stored and a file 8 present, the picture becomes 9.
    do ++n;
    while (taken(n));
    // The counter is stored before the pictures, so a failed picture write leaves its number used
    // up.
    WriteViaScratch(counter, DocFolder(state) / "npict", JoinLines({IntText(n)}));
    std::vector<std::filesystem::path> written;
    for (PictureFormat f : formats) {
        const std::filesystem::path p = state.documentsFolder / (IntText(n) + PictureExtension(f));
        WritePicture(p, image, f);
        written.push_back(p);
    }
    return written;
}

}  // namespace ks
