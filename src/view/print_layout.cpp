/*
 * Lays out two printouts in printer pixels: the chromatogram, with time running down the page and
 * signal to the right, and the peak table text with the passport. For the chromatogram,
 * ImagePageOf derives the scales from the view's window and the printer's resolution, and
 * RowOfPoint and ColumnOfValue apply them to the marking. For the table, the batch count decides
 * both which file is read and which lines are left out, so reading and printing must be given the
 * same count.
 */
#include "view/print_layout.h"

#include <algorithm>
#include <cmath>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/numbers.h"
#include "quant/quantitation.h"
#include "quant/table_files.h"
#include "view/redraw_view.h"
#include "view/view_geometry.h"

namespace ks {

namespace {

using namespace colors;

constexpr int kImageFontSize = 8;
constexpr int kRowsPerPage = 70;

// Row of point p, as the column of a point on the screen; `shift` is 1 for
// the apex rows, whose formula follows the curve's point of a row. An empty
// time window puts every point but the first visible one off the page.
long long RowOfPoint(const ImagePage& page, long long p, int shift) {
    // With firstPoint 100 and half a point per row, point 141 lands on row 125 with shift 1, the
    // very row where PrintImage draws it, and on row 127 with shift 0.
    const long long q = p - page.firstPoint - shift;
    if (page.pointsPerRow <= 0) {
        if (q == 0) return page.y0;
        return q < 0 ? page.y0 - 1 : page.y1 + 1;
    }
    return Rnd(static_cast<double>(q) / page.pointsPerRow) + page.y0;
}

double ColumnOfValue(const WorkState& state, const ImagePage& page, double value) {
    return (value + state.view.offset) * ClampMagnification(state.view.magnification) /
               page.unitsPerPixel +
           page.x0;
}

std::int16_t SignalAt(const WorkState& state, long long p) {
    // Boundaries outside the recorded points read as level 0 instead of indexing past the signal;
    // points count from 1.
    if (p < 1 || p > std::min(state.pointCount, kMaxPoints)) return 0;
    return state.workSignal[Ix(p)];
}

// Heights and concentrations: fixed form of width 9 with 3 decimals, the
// exponent form of width 9 from 100000 on.
std::string ValueText(double v) {
    // 99999.999 just fills nine characters, while 100000.000 would need ten and push the column
    // out of line.
    return std::fabs(v) >= 100000 ? ExpText(v, 9) : FixedText(v, 9, 3);
}

// Takes the row before the column, the other way round from MoveTo.
void Mark(Canvas& c, Color color, int y, int x, int half) {
    c.SetPenColor(color);
    c.MoveTo(x - half, y);
    c.LineTo(x + half, y);
}

}  // namespace

int PrinterPixels(int dpi, double mm) {
    return static_cast<int>(Rnd(dpi * mm / 25.4));
}

ImagePage ImagePageOf(const WorkState& state) {
    ImagePage page;
    page.x0 = PrinterPixels(state.printerDpiX, 60);
    // At least one pixel, since wp and hp are divisors below.
    page.wp = std::max(1, PrinterPixels(state.printerDpiX, 140));
    page.x1 = page.x0 + page.wp;
    page.hp = std::max(1, PrinterPixels(state.printerDpiY, 260));
    page.y1 = page.y0 + page.hp;
    // At 300 dpi wp is 1654, and 32767 / 1654 = 19.8 gives 20 units per pixel. Because of this
    // rounding full scale meets the band's edge only roughly, which is one reason the curve is
    // clamped to it.
    page.unitsPerPixel = static_cast<int>(std::max<long long>(1, Rnd(32767.0 / page.wp)));
    const double f = state.samplingFrequency;
    const int w = std::max(1, state.decimationWidth);
    const double s = state.view.windowStart, e = state.view.windowEnd;
    // The window is in seconds and f / w is the rate of decimated points. A window of 600 s at f =
    // 10 and w = 1 over 3071 rows gives about 1.95 points per row.
    page.pointsPerRow = (e - s) * f / (w * page.hp);
    page.firstPoint = static_cast<int>(std::clamp<long long>(Rnd(f * s / w), 0, 65535));
    return page;
}

std::string PrintTitle(const WorkState& state) {
    std::string title = "Хроматограмма "_cp + state.seriesFolder + "\\" + CurveLabel(state);
    if (!state.view.fragmentShown) return title + " целиком"_cp;
    return title + " от"_cp + FixedText(state.view.windowStart / 60, 7, 0) + " до"_cp +
           FixedText(state.view.windowEnd / 60.0, 7, 0) + " мин"_cp;
}

PeakPrintRow PeakPrintRowOf(const WorkState& state, int peak) {
    const PeakTable& t = state.peaks;
    const std::size_t i = Ix(std::clamp(peak, 0, kMaxPeaks));
    PeakPrintRow row;
    row.number = FixedText(peak, 4, 0);
    const double f = state.samplingFrequency;
    const int w = std::max(1, state.decimationWidth);
    // Apexes are counted in decimated points, hence the factor w: apex 1200 at f = 10 and w = 2 is
    // 240 s, printed as 4.00 minutes. Without a sampling frequency the time is 0.
    auto seconds = [&](std::size_t k) { return f > 0 ? t[k].apex / f * w : 0.0; };
    if (state.params.criterion == IdentCriterion::RelativeTime) {
        const int ref = state.params.referencePeak;
        const double refTime = ref >= 1 && ref <= kMaxPeaks ? seconds(Ix(ref)) : 0.0;
        // Without a reference time there is nothing to relate to.
        row.time = FixedText(refTime != 0 ? seconds(i) / refTime : 0.0, 9, 3);
    } else {
        row.time = FixedText(seconds(i) / 60, 9, 2);
    }
    // A gain multiplier of 0 counts as 1, so that it does not wipe out the height. An extremum of
    // 2097152 with multiplier 1 and exponent 0 gives 10000.000.
    const double mv = t[i].extremum * 10000.0 / 2097152.0 *
                      (state.header.gainMultiplier != 0 ? state.header.gainMultiplier : 1) *
                      static_cast<double>(Rnd(std::pow(10.0, state.header.gainExponent)));
    row.height = ValueText(mv);
    // Concentrations are asked for only once the table is built; before that, or when there is
    // none for this peak, a dash is printed.
    const std::optional<double> c =
        state.viewMode == ViewMode::TableBuilt ? DisplayedConcentration(state, peak) : std::nullopt;
    row.concentration = c ? ValueText(*c) : "       - ";
    row.substance = t[i].substance;
    return row;
}

void PrintImage(WorkState& state, Canvas& canvas) {
    const ImagePage page = ImagePageOf(state);
    canvas.SetPenWidth(1);
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetPenColor(kBlack);
    canvas.SetFontSize(kImageFontSize);
    canvas.SetFontRotation(0);

    // The curve, one point per printer row.
    canvas.SetPenColor(kNavy);
    canvas.MoveTo(page.x0, page.y0);
    const int count = std::min(state.pointCount, kMaxPoints);
    for (int y = page.y0; y < page.y1; ++y) {
        // The inverse of RowOfPoint with shift 1: row y0 shows point firstPoint + 1. When several
        // points share a row only one of them is drawn, not their extremes.
        const long long p = Rnd(page.pointsPerRow * (y - page.y0) + 1 + page.firstPoint);
        // Stops the curve at the last recorded point; SignalAt would otherwise carry it on as a
        // line at level 0.
        if (p > count) break;
        const double x = std::clamp(ColumnOfValue(state, page, SignalAt(state, p)), double(page.x0),
                                    double(page.x1));
        canvas.LineTo(static_cast<int>(Rnd(x)), y);
    }

    canvas.SetFontColor(kNavy);
    canvas.TextOut(10, 10, PrintTitle(state));
    canvas.MoveTo(10, 45);
    canvas.LineTo(page.x1, 45);

    const int u = 2 * kImageFontSize;
    // Headings and peak rows both take their columns from here, which keeps them aligned: column 5
    // is pixel 90.
    auto columnX = [u](int c) { return c * u + 10; };
    canvas.SetFontColor(kMaroon);
    canvas.TextOut(columnX(1), 50, "N");
    canvas.TextOut(columnX(5), 50, "t, мин"_cp);
    canvas.TextOut(columnX(14), 50,
                   state.viewMode == ViewMode::TableBuilt ? "h, мВ"_cp : "y, мВ"_cp);
    canvas.TextOut(columnX(23), 50, "C, 1/мл"_cp);
    canvas.TextOut(columnX(32), 50, "Вещество"_cp);

    // The marking, turned by 90 degrees: boundary marks are horizontal.
    PeakTable& t = state.peaks;
    const int marks = std::clamp(t.markCount, 0, kMaxPeaks);
    // The point where the next connecting line starts. B moves it to the peak's start and E draws
    // red from there to its own end, so a run from B to E shares one baseline. M does both and has
    // a baseline of its own. The grey lines bridge from the last point to the next start, the
    // first one from the zero column at the top.
    int px = page.x0, py = page.y0;
    for (int k = 1; k <= marks; ++k) {
        const std::size_t i = Ix(k);
        // Stored before the page test below, so peaks off the page get fresh levels too.
        t[i].startLevel = SignalAt(state, t[i].start);
        t[i].endLevel = SignalAt(state, t[i].end);
        const long long yS = RowOfPoint(page, t[i].start, 0);
        const long long yE = RowOfPoint(page, t[i].end, 0);
        if (yS < page.y0 || yE > page.y1) continue;
        const int xS = static_cast<int>(Rnd(ColumnOfValue(state, page, t[i].startLevel)));
        const int xE = static_cast<int>(Rnd(ColumnOfValue(state, page, t[i].endLevel)));
        const char kind = t[i].kind;
        if (kind == 'B' || kind == 'M') {
            // Nothing is drawn from a point at or beyond the band's right edge, but the point
            // still moves on to this start, so later lines can appear again.
            if (px < page.x1) {
                canvas.SetPenColor(kGray);
                canvas.MoveTo(px, py);
                canvas.LineTo(xS, static_cast<int>(yS));
            }
            px = xS;
            py = static_cast<int>(yS);
        }
        // Long marks show the outer ends of a run, the start of B and the end of E; the other
        // boundaries get short ones.
        Mark(canvas, kRed, static_cast<int>(yS), xS, kind == 'B' ? 30 : 10);
        Mark(canvas, kGreen, static_cast<int>(yE), xE, kind == 'E' ? 30 : 10);
        if ((kind == 'E' || kind == 'M') && px < page.x1) {
            canvas.SetPenColor(kRed);
            canvas.MoveTo(px, py);
            canvas.LineTo(xE, static_cast<int>(yE));
            px = xE;
            py = static_cast<int>(yE);
        }
    }

    // A row of values beside each peak low enough to clear the headings.
    canvas.SetFontColor(kBlack);
    for (int k = 1; k <= marks; ++k) {
        // Only the apex decides here: a peak left unmarked above because a boundary is off the
        // page still gets its values if its apex is on it.
        const long long y = RowOfPoint(page, t[Ix(k)].apex, 1);
        if (y < 90 || y > page.y1) continue;
        const PeakPrintRow row = PeakPrintRowOf(state, k);
        const int yi = static_cast<int>(y);
        canvas.TextOut(columnX(1), yi, row.number);
        canvas.TextOut(columnX(5), yi, row.time);
        canvas.TextOut(columnX(14), yi, row.height);
        canvas.TextOut(columnX(23), yi, row.concentration);
        canvas.TextOut(columnX(32), yi, row.substance);
    }
}

TablePrint TablePrintOf(int dpiX) {
    TablePrint p;
    p.fontSize = dpiX > 150 ? 10 : 8;
    p.unit = 2 * p.fontSize;
    p.lineHeight = 4 * p.fontSize;
    p.margin = dpiX / 3;
    return p;
}

std::vector<LinePiece> TableLinePieces(const std::string& line) {
    static constexpr int kCuts[] = {1, 4, 13, 22, 29, 38, 49, 56, 66};
    std::vector<LinePiece> pieces;
    const int n = static_cast<int>(std::size(kCuts));
    for (int k = 0; k < n; ++k) {
        const std::size_t from = Ix(kCuts[k] - 1);
        // A short line simply yields fewer pieces. One of 25 characters is cut at 1, 4, 13 and 22
        // into pieces of 3, 9, 9 and 4 characters; in a long line the piece from column 66 takes
        // all the rest.
        if (from >= line.size()) break;
        const std::size_t length = k + 1 < n ? Ix(kCuts[k + 1] - kCuts[k]) : std::string::npos;
        pieces.push_back({kCuts[k], line.substr(from, length)});
    }
    return pieces;
}

int PrintBatchCount(const WorkState& state, bool seriesEnded) {
    // 0 is a case of its own for the printout: the archive is read as for a batch, but no line is
    // left out and the passport follows as for a single chromatogram.
    if (seriesEnded) return 0;
    return state.batchCount > 1 ? state.batchCount : 1;
}

TablePrintText ReadTablePrintText(const WorkState& state, int batchCount) {
    TablePrintText text;
    text.table = ReadLines(batchCount == 1 ? TableFilePath(state) : SeriesArchivePath(state));
    if (batchCount < 2) text.passport = ReadLines(state.programFolder / "pasp.txt");
    return text;
}

void PrintTableAndPassport(const WorkState& state, int batchCount, PageSink& pages) {
    PrintTableAndPassport(state, batchCount, ReadTablePrintText(state, batchCount), pages);
}

void PrintTableAndPassport(const WorkState& state, int batchCount, const TablePrintText& text,
                           PageSink& pages) {
    const std::vector<std::string>& lines = text.table;
    const std::vector<std::string>& passport = text.passport;

    const TablePrint p = TablePrintOf(state.printerDpiX);
    // Fetches the canvas anew and sets the font each time, since the page after NewPage may be
    // another canvas without these settings. A reference taken before NewPage should not be used
    // after it.
    auto page = [&]() -> Canvas& {
        Canvas& c = pages.Page();
        c.SetFontSize(p.fontSize);
        c.SetFontColor(kBlack);
        c.SetFontRotation(0);
        return c;
    };
    // Row numbers run on through the document: 69 is the last line of a page and 70 the first of
    // the next, so the page has to be changed before a multiple of 70 is drawn.
    auto rowY = [&](long long n) {
        return static_cast<int>((n % kRowsPerPage + 1) * p.lineHeight);
    };

    page();
    long long i = 1;
    for (; Ix(i) <= lines.size(); ++i) {
        const std::string& line = lines[Ix(i - 1)];
        // The first line of a single table is printed whole at the top. The lines left out below
        // keep their numbers, so their rows stay blank.
        if (batchCount == 1 && i == 1) {
            page().TextOut(p.margin, p.lineHeight, line);
            continue;
        }
        if (batchCount == 1 && (i == 2 || i == 4)) continue;
        if (batchCount >= 2 && (i == 1 || i == 3)) continue;
        if (i % kRowsPerPage == 0) pages.NewPage();
        Canvas& c = page();
        for (const LinePiece& piece : TableLinePieces(line))
            c.TextOut(p.margin + piece.column * p.unit, rowY(i), piece.text);
    }
    if (batchCount >= 2) return;

    if ((i + 3) % kRowsPerPage == 0) pages.NewPage();
    page().TextOut(2 * state.printerDpiX, rowY(i + 3), "Паспорт"_cp);
    long long n = i + 5;
    for (const std::string& line : passport) {
        if (n % kRowsPerPage == 0) pages.NewPage();
        Canvas& c = page();
        // The text after character 28 starts at a fixed position, so the second parts line up even
        // in a proportional font.
        c.TextOut(p.margin, rowY(n), line.substr(0, 28));
        if (line.size() > 28) c.TextOut(p.margin + 32 * p.unit, rowY(n), line.substr(28));
        ++n;
    }
}

}  // namespace ks
