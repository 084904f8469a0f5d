/*
 * Turns the lines of a peak table or a series archive into a repeatability protocol, a grid and
 * labels, and prints the protocol. Each method cuts its rows into cells while adding their values
 * to one Spread per quantity, then goes over the rows again for the deviations, which need the
 * finished mean. Verify reads the table, writes the protocol file and reports too few rows. The
 * printing works from the protocol lines alone and finds the header, the rows and the dashes by
 * line number, so the layout built here and the numbers used there must change together.
 */
#include "verify/verification.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/numbers.h"
#include "quant/peak_row.h"
#include "quant/table_files.h"

namespace ks {
namespace {

// Printing skips these lines by their position, not by their content.
const std::string kDashes(50, '-');

// Turns an infinity or NaN, such as from sums that overflowed, into the undefined value that the
// text functions know how to show.
std::optional<double> Finite(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

// One observation: the texts as cut from its line, fitted to their widths so
// that the protocol keeps its columns, and their values.
struct Cell {
    std::string text;
    double value = 0;
};

Cell CellOf(const PeakRowCells::Cell& c, std::size_t width) {
    return {Fit(c.text, width), c.value};
}

// Method Y takes the time without the first character of its cell.
Cell SeriesTimeOf(const PeakRowCells::Cell& t) {
    // The value is read from the shortened text, so the time shown and the time averaged are the
    // same number.
    const std::string text = Field(t.text, 2, 7);
    return {Fit(text, 7), ReadReal(text)};
}

// For the window: the padding is trimmed, and an undefined value gives the caption with "-" and no
// percent sign.
std::string RsdLabel(const char* caption, std::optional<double> rsd) {
    if (!rsd) return Cp1251(caption) + " -";
    return Cp1251(caption) + " " + Trim(FixedText(*rsd, 8, 3)) + " %";
}

// For the protocol: the number keeps its 8 places so that the lines stand in a column, and the
// percent sign follows an undefined value too.
std::string RsdLine(const char* caption, std::optional<double> rsd) {
    return Cp1251(caption) + ProtocolNumber(rsd, 8, 3) + " %";
}

}  // namespace

std::filesystem::path VerificationProtocolPath(const WorkState& state) {
    return state.programFolder / "poverka";
}

// Only the count and two sums are kept, so values can be added in any order and no list is needed
// for the mean or the standard deviation.
void Spread::Add(double x) {
    ++n_;
    sum_ += x;
    sumSquares_ += x * x;
}

std::optional<double> Spread::Mean() const {
    if (n_ == 0) return std::nullopt;
    return Finite(sum_ / n_);
}

// Signed and relative to the mean: among 9, 10 and 11 the value 11 gives (11 - 10) / 10 x 100 =
// 10, and 9 gives -10.
std::optional<double> Spread::Deviation(double x) const {
    const std::optional<double> mean = Mean();
    if (!mean || *mean == 0.0) return std::nullopt;
    return Finite((x - *mean) / *mean * 100.0);
}

std::optional<double> Spread::RelativeSd() const {
    const std::optional<double> mean = Mean();
    // One value has no scatter, and n - 1 would be a division by zero.
    if (!mean || *mean == 0.0 || n_ < 2) return std::nullopt;
    const double n = n_;
    // For 9, 10 and 11 the sums are 30 and 302, so v = (3 x 302 - 900) / 3 / 2 = 1, its root is 1,
    // and against the mean of 10 the result is 10 %.
    double v = (n * sumSquares_ - sum_ * sum_) / n / (n - 1);
    if (v > 0) v = std::sqrt(v);
    return Finite(v / *mean * 100.0);
}

// The width applies to a number only; the text for an undefined value is put in whole.
std::string ProtocolNumber(std::optional<double> x, int w, int d) {
    return x ? FixedText(*x, w, d) : "не определено"_cp;
}

std::string GridNumber(std::optional<double> x, int w, int d) {
    return x ? FixedText(*x, w, d) : std::string("-");
}

Verification VerificationXOf(const std::vector<std::string>& lines) {
    Verification v;
    v.title = lines.empty() ? std::string() : lines[0];
    v.protocol = {v.title, kDashes, "  N    b,s     h,mV    S,mV.s       dh,%      dS,%", kDashes};
    v.grid.push_back({"    N", " b,s", " h,mV", "S,mV.s", " dh,%", " dS,%"});

    struct Row {
        Cell b, h, s;
    };
    std::vector<Row> rows;
    Spread h, s;
    // Rows start at index 4, after the title and three header lines. A shorter table gives no rows
    // and counts as too few.
    for (std::size_t k = 4; k < lines.size(); ++k) {
        const PeakRowCells c = CutPeakRow(lines[k]);
        rows.push_back({CellOf(c.bCell, PeakRowCells::bLen), CellOf(c.hCell, PeakRowCells::hLen),
                        CellOf(c.sCell, PeakRowCells::sLen)});
        h.Add(rows.back().h.value);
        s.Add(rows.back().s.value);
    }
    const int n = static_cast<int>(rows.size());
    // With two rows or fewer the grid still lists them with empty deviations, while the protocol
    // keeps just its heading lines.
    v.tooFew = n <= 2;
    for (int i = 1; i <= n; ++i) {
        const Row& r = rows[static_cast<std::size_t>(i - 1)];
        std::vector<std::string> cells = {
            RightAlign(IntText(i), 5), r.b.text, r.h.text, r.s.text, "", ""};
        if (!v.tooFew) {
            const auto dh = h.Deviation(r.h.value), ds = s.Deviation(r.s.value);
            cells[4] = GridNumber(dh, 10, 3);
            cells[5] = GridNumber(ds, 10, 3);
            // The number takes 3 places here against 5 in the grid. PrintVerificationX cuts this
            // line at fixed columns, so a changed width needs a changed cut there.
            v.protocol.push_back(RightAlign(IntText(i), 3) + r.b.text + r.h.text + r.s.text +
                                 ProtocolNumber(dh, 10, 3) + ProtocolNumber(ds, 10, 3));
        }
        v.grid.push_back(cells);
    }
    if (v.tooFew) {
        v.labels = {Cp1251("СКО по высоте"), Cp1251("СКО по площади")};
        return v;
    }
    v.protocol.push_back(kDashes);
    // The 12 characters of the caption and a width of 8 end the mean height at column 20, right
    // under the heights; the mean area ends at column 30.
    v.protocol.push_back("В среднем   "_cp + ProtocolNumber(h.Mean(), 8, 3) +
                         ProtocolNumber(s.Mean(), 10, 3));
    v.protocol.push_back(RsdLine("СКО по высоте ", h.RelativeSd()));
    v.protocol.push_back(RsdLine("СКО по площади", s.RelativeSd()));
    v.labels = {RsdLabel("СКО по высоте", h.RelativeSd()),
                RsdLabel("СКО по площади", s.RelativeSd())};
    return v;
}

Verification VerificationYOf(const std::vector<std::string>& lines) {
    Verification v;
    v.protocol = {kDashes, "  N  t,min    h,mV    S,mV.s     dh,%   dS,%   dt,%", kDashes};
    v.grid.push_back({"    N", " t,min", " h,mV", "S,mV.s", " dh,%", " dS,%", " dt,%"});

    struct Row {
        Cell t, h, s;
    };
    std::vector<Row> rows;
    Spread t, h, s;
    // An archive has no title, so the rows start one line earlier than in a peak table.
    for (std::size_t k = 3; k < lines.size(); ++k) {
        const PeakRowCells c = CutPeakRow(lines[k]);
        rows.push_back({SeriesTimeOf(c.tCell), CellOf(c.hCell, PeakRowCells::hLen),
                        CellOf(c.sCell, PeakRowCells::sLen)});
        t.Add(rows.back().t.value);
        h.Add(rows.back().h.value);
        s.Add(rows.back().s.value);
    }
    const int n = static_cast<int>(rows.size());
    v.tooFew = n <= 2;
    for (int i = 1; i <= n; ++i) {
        const Row& r = rows[static_cast<std::size_t>(i - 1)];
        std::vector<std::string> cells = {
            RightAlign(IntText(i), 5), r.t.text, r.h.text, r.s.text, "", "", ""};
        if (!v.tooFew) {
            const auto dh = h.Deviation(r.h.value), ds = s.Deviation(r.s.value),
                       dt = t.Deviation(r.t.value);
            // Deviations are 7 wide instead of 10, because this table has a third one, for the
            // time.
            cells[4] = GridNumber(dh, 7, 3);
            cells[5] = GridNumber(ds, 7, 3);
            cells[6] = GridNumber(dt, 7, 3);
            v.protocol.push_back(RightAlign(IntText(i), 3) + r.t.text + r.h.text + r.s.text +
                                 ProtocolNumber(dh, 7, 3) + ProtocolNumber(ds, 7, 3) +
                                 ProtocolNumber(dt, 7, 3));
        }
        v.grid.push_back(cells);
    }
    if (v.tooFew) {
        v.labels = {Cp1251("СКО по времени"), Cp1251("СКО по высоте"), Cp1251("СКО по площади")};
        return v;
    }
    v.protocol.push_back(kDashes);
    // The widths 10, 10 and 10 end the means at columns 10, 20 and 30, under the time, height and
    // area; the caption therefore comes last.
    v.protocol.push_back(ProtocolNumber(t.Mean(), 10, 2) + ProtocolNumber(h.Mean(), 10, 3) +
                         ProtocolNumber(s.Mean(), 10, 3) + "          в среднем"_cp);
    v.protocol.push_back(RsdLine("СКО по высоте ", h.RelativeSd()));
    v.protocol.push_back(RsdLine("СКО по площади", s.RelativeSd()));
    v.protocol.push_back(RsdLine("СКО по времени", t.RelativeSd()));
    // The labels begin with the time, whereas the protocol lines above end with it.
    v.labels = {RsdLabel("СКО по времени", t.RelativeSd()),
                RsdLabel("СКО по высоте", h.RelativeSd()),
                RsdLabel("СКО по площади", s.RelativeSd())};
    return v;
}

namespace {

Verification Verify(const WorkState& state, const std::filesystem::path& table,
                    Verification (*of)(const std::vector<std::string>&), const char* tooFew,
                    Prompts& prompts) {
    // The table first: when it is missing "poverka" stays as it was.
    const Verification v = of(ReadLines(table));
    // Written even with too few rows, and before the message, so the file already matches the new
    // table when the user reads it.
    WriteLines(VerificationProtocolPath(state), v.protocol);
    if (v.tooFew) prompts.Info(Cp1251(tooFew));
    return v;
}

// As the table printout: a page holds 70 lines.
constexpr int kLinesPerPage = 70;

// headerLine: the column header; the rows follow it after a line of dashes,
// and a full protocol ends with 4 lines after the rows' closing dashes (the
// mean and three СКО lines for Y, the mean, two СКО lines and one fewer
// header line for X: both hold n + 8 lines).
void PrintProtocol(const WorkState& state, const std::vector<std::string>& lines,
                   std::initializer_list<int> cuts, int headerLine, PageSink& pages) {
    // Line numbers count from 1 here. An X protocol of 5 peaks has 13 lines: header 3, rows 5 to 9
    // and closing dashes at 5 + 5 = 10. A Y protocol of 5 rows also has 13: header 2, rows 4 to 8
    // and dashes at 9.
    const TablePrint p = TablePrintOf(state.printerDpiX);
    const int size = static_cast<int>(lines.size());
    const int firstRowLine = headerLine + 2;
    // A protocol with too few rows is shorter than 8 lines. Without the floor at 0, the 4 lines of
    // method X would put the closing dashes at 5 - 4 = 1 and the title would be skipped.
    const int rows = std::max(0, size - 8);
    const int rowsEnd = firstRowLine + rows;  // the closing dashes

    // Asks for the current page anew at every call, since it may have changed, and sets the font
    // again on it.
    auto page = [&]() -> Canvas& {
        Canvas& c = pages.Page();
        c.SetFontSize(p.fontSize);
        c.SetFontColor(colors::kBlack);
        c.SetFontRotation(0);
        return c;
    };
    page();
    for (int k = 1; k <= static_cast<int>(lines.size()); ++k) {
        const std::string& line = lines[static_cast<std::size_t>(k - 1)];
        // A skipped line still counts in k, so its place on the paper stays empty.
        if (k == headerLine - 1 || k == headerLine + 1 || k == rowsEnd) continue;
        if (k > 1 && (k - 1) % kLinesPerPage == 0) pages.NewPage();
        Canvas& c = page();
        const int y = ((k - 1) % kLinesPerPage + 1) * p.lineHeight;
        const bool inPieces = k == headerLine || (k >= firstRowLine && k < rowsEnd);
        if (!inPieces) {
            c.TextOut(p.margin, y, line);
            continue;
        }
        std::vector<int> from(cuts);
        // The cuts are first characters counted from 1 and must rise. Cuts 4 and 11 take 7
        // characters from index 3 and draw them at the margin + 4 units, so columns line up
        // whatever the widths of the glyphs. The last piece runs to the end of the line.
        for (std::size_t j = 0; j < from.size(); ++j) {
            const auto first = static_cast<std::size_t>(from[j] - 1);
            // A line that ends before this column has no further pieces, and substr would throw
            // for a start past its end.
            if (first >= line.size()) break;
            const std::size_t length = j + 1 < from.size()
                                           ? static_cast<std::size_t>(from[j + 1] - from[j])
                                           : std::string::npos;
            c.TextOut(p.margin + from[j] * p.unit, y, line.substr(first, length));
        }
    }
}

}  // namespace

Verification VerifyMethodX(const WorkState& state, Prompts& prompts) {
    return Verify(state, TableFilePath(state), VerificationXOf, "Мало пиков", prompts);
}

Verification VerifyMethodY(const WorkState& state, Prompts& prompts) {
    return Verify(state, SeriesArchivePath(state), VerificationYOf, "Мало хроматограмм", prompts);
}

std::vector<std::string> ReadVerificationProtocol(const WorkState& state) {
    return ReadLines(VerificationProtocolPath(state));
}

void PrintVerificationX(const WorkState& state, const std::vector<std::string>& protocol,
                        PageSink& pages) {
    PrintProtocol(state, protocol, {1, 4, 11, 21, 31, 41}, 3, pages);
}

void PrintVerificationY(const WorkState& state, const std::vector<std::string>& protocol,
                        PageSink& pages) {
    PrintProtocol(state, protocol, {1, 4, 11, 21, 31, 38, 45}, 2, pages);
}

}  // namespace ks
