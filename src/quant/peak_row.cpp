/*
 * Computes the displayed figures of a peak, lays them out as a fixed-column line and reads such
 * lines back. PeakRowOf gathers the texts from the quantity functions, PeakRowLine joins them, and
 * ReadPeakRow and CutPeakRow take the line apart by two different sets of columns.
 * PrepareAreaShares is the one step that changes the state, and it belongs before the rows are
 * formed. Field widths, separators and column tables must change together.
 */
#include "quant/peak_row.h"

#include <cmath>

#include "core/fields.h"
#include "core/numbers.h"

namespace ks {
namespace {

bool InTable(const PeakTable& peaks, int i) {
    return i >= 1 && i <= peaks.markCount && i <= kMaxPeaks;
}

// Seconds per point, W / F; 0 when the frequency is unknown so that no time
// becomes infinite.
double PointSeconds(const WorkState& state) {
    return state.samplingFrequency > 0 ? state.decimationWidth / state.samplingFrequency : 0.0;
}

}  // namespace

double RetentionSeconds(const WorkState& state, int i) {
    return PointsToSeconds(state, state.peaks[Ix(i)].apex);
}

double PeakWidthSeconds(const WorkState& state, int i) {
    const auto& p = state.peaks;
    return PointsToSeconds(state,
                           static_cast<int>(p[Ix(i)].end) - static_cast<int>(p[Ix(i)].start));
}

double HeightMillivolts(const WorkState& state, int i) {
    return state.peaks[Ix(i)].extremum * MillivoltsPerUnit(state);
}

// The area is a sum over points, so it needs the time step as well as the voltage scale: 50000 at
// 0.1 s per point and 0.01 mV per unit is 50 mV.s.
double AreaMillivoltSeconds(const WorkState& state, int i) {
    return state.peaks[Ix(i)].area * PointSeconds(state) * MillivoltsPerUnit(state);
}

std::string TimeText(const WorkState& state, int i) {
    const double t = RetentionSeconds(state, i);
    // A peak at 150 s shows 2.50 here; with the relative criterion and a reference at 120 s it
    // shows 1.250.
    if (state.params.criterion != IdentCriterion::RelativeTime) return FixedText(t / 60.0, 8, 2);
    const int r = state.params.referencePeak;
    const double tr = InTable(state.peaks, r) ? RetentionSeconds(state, r) : 0.0;
    return FixedText(tr != 0.0 ? t / tr : 0.0, 8, 3);
}

std::string AsymmetryText(const PeakTable& peaks, int i) {
    if (peaks[Ix(i)].kind != 'M') return std::string(kGroupAsymmetryText);
    const int start = peaks[Ix(i)].start, apex = peaks[Ix(i)].apex, end = peaks[Ix(i)].end;
    const int denominator = apex == start ? 1 : apex - start;
    const double k = static_cast<double>(end - apex) / denominator;
    // Rounded to tenths before formatting: start 100, apex 108, end 121 give 13 / 8 = 1.625, then
    // 16, then 1.6.
    return FixedText(static_cast<double>(Rnd(k * 10.0)) * 0.1, 8, 1);
}

void PrepareAreaShares(WorkState& state) {
    auto& p = state.peaks;
    if (p.totalArea == 0.0) p.totalArea = 1.0;
    const int s = state.params.standardPeak;
    // The standard's area is replaced without adding to totalArea. The row is checked against the
    // table size, not markCount, just as AreaShare does.
    if (s >= 1 && s <= kMaxPeaks && p[Ix(s)].area == 0.0) p[Ix(s)].area = 1.0;
}

double AreaShare(const WorkState& state, int i) {
    const auto& p = state.peaks;
    // An area of 1000 is 25 % against a standard of 4000, but 12.5 % of a total of 8000. With a
    // standard the shares need not add up to 100.
    if (state.params.quantMethod == QuantMethod::InternalStandard) {
        const int s = state.params.standardPeak;
        const double standard = s >= 1 && s <= kMaxPeaks ? p[Ix(s)].area : 0.0;
        return standard != 0.0 ? p[Ix(i)].area / standard * 100.0 : 0.0;
    }
    return p.totalArea != 0.0 ? p[Ix(i)].area * 100.0 / p.totalArea : 0.0;
}

PeakRowTexts PeakRowOf(const WorkState& state, int i, std::optional<double> c, bool forGrid) {
    PeakRowTexts r;
    // Only the file form fits PeakRowLine: the grid's wider N and shorter blank mark would shift
    // the columns.
    r.n = RightAlign(IntText(i), forGrid ? 4 : 3);
    r.t = TimeText(state, i);
    r.h = WideNumberText(HeightMillivolts(state, i), 9, 3);
    r.b = FixedText(PeakWidthSeconds(state, i), 5, 1);
    r.kAss = AsymmetryText(state.peaks, i);
    r.s = WideNumberText(AreaMillivoltSeconds(state, i), 9, 3);
    r.sPercent = WideNumberText(AreaShare(state, i), 8, 2);
    if (c)
        r.c = WideNumberText(*c, 9, 3);
    else
        r.c = std::string(forGrid ? kGridBlankConcentration : kFileBlankConcentration);
    r.substance = state.peaks[Ix(i)].substance;
    return r;
}

std::string PeakRowLine(const PeakRowTexts& x) {
    // The single blanks fall on columns 12, 37 and 55, the pair on 22 and 23. A text wider than
    // its field pushes everything after it to the right.
    return x.n + x.t + " " + x.h + "  " + x.b + x.kAss + " " + x.s + x.sPercent + " " + x.c +
           "    " + x.substance;
}

PeakRowFields ReadPeakRow(std::string_view line) {
    using C = PeakRowColumns;
    PeakRowFields f;
    f.n = static_cast<int>(ReadInt(Field(line, C::n, C::nLen)));
    f.t = ReadReal(Field(line, C::t, C::tLen));
    f.h = ReadReal(Field(line, C::h, C::hLen));
    f.b = ReadReal(Field(line, C::b, C::bLen));
    f.kAss = Field(line, C::kAss, C::kAssLen);
    f.s = ReadReal(Field(line, C::s, C::sLen));
    f.sPercent = ReadReal(Field(line, C::sPercent, C::sPercentLen));
    const std::string c = Trim(Field(line, C::c, C::cLen));
    // Only the bare mark leaves c unset; any other text, even an empty one, is read as a number.
    if (c != "-") f.c = ReadReal(c);
    f.substance = TrimRight(Field(line, C::substance, C::substanceLen));
    return f;
}

PeakRowCells CutPeakRow(std::string_view line) {
    using C = PeakRowCells;
    // If h is ten characters, 123456.789, its last 9 lands in column 22: the b cell starts with
    // it, whereas ReadPeakRow skips that column.
    auto cell = [&](std::size_t col, std::size_t len) {
        C::Cell c;
        c.text = Field(line, col, len);
        c.value = ReadReal(c.text);
        return c;
    };
    PeakRowCells r;
    r.tCell = cell(C::t, C::tLen);
    r.hCell = cell(C::h, C::hLen);
    r.bCell = cell(C::b, C::bLen);
    r.sCell = cell(C::s, C::sLen);
    return r;
}

}  // namespace ks
