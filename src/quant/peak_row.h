// The displayed quantities of one peak (t, h, b, K ass, S, S %, C) and the
// fixed-column line of "tabl.txt" and "arc.txt" built from them. Every reader
// of those files reads a row by the columns below.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/work_state.h"

namespace ks {

// K ass text of the rows of a group, and the C texts of an unidentified row.
inline constexpr std::string_view kGroupAsymmetryText = "   -    ";
inline constexpr std::string_view kFileBlankConcentration = "       - ";
inline constexpr std::string_view kGridBlankConcentration = "    - ";

// Retention time of row i in seconds: apex x W / F (0 when F is not positive).
double RetentionSeconds(const WorkState& state, int i);
// b of row i in seconds: (end - start) x W / F.
double PeakWidthSeconds(const WorkState& state, int i);
// h of row i in mV: extremum x U.
double HeightMillivolts(const WorkState& state, int i);
// S of row i in mV.s: area x (W / F) x U.
double AreaMillivoltSeconds(const WorkState& state, int i);

// The t column: minutes (width 8, 2 decimals), or with the relative
// criterion t(i) / t(N опор) (width 8, 3 decimals). A reference peak that does
// not exist or has t = 0 gives the ratio 0.
std::string TimeText(const WorkState& state, int i);

// K ass of an 'M' row: rnd(K x 10) x 0.1 in width 8 with 1 decimal, the
// denominator apex - start taken as 1 when it is 0; "   -    " for a group row.
std::string AsymmetryText(const PeakTable& peaks, int i);

// The replacements made before S % is formed: totalArea 0 becomes 1, and the
// area of the standard row N st becomes 1 when it is 0 (whichever
// quantitative method is chosen). Repeating it changes nothing.
void PrepareAreaShares(WorkState& state);

// S % of row i: area(i) / area(N st) x 100 with the internal standard, else
// area(i) x 100 / totalArea. Expects PrepareAreaShares to have run; a zero
// divisor still gives 0, never a division by zero.
double AreaShare(const WorkState& state, int i);

// The texts of one row, each in its field's form (a number too wide for its
// field keeps all its characters). c: the displayed concentration, nullopt
// for an unidentified row.
struct PeakRowTexts {
    std::string n, t, h, b, kAss, s, sPercent, c, substance;
};

// N is width 3 in the table files and 4 in the grid; the blank C mark is
// "       - " in the files and "    - " in the grid.
PeakRowTexts PeakRowOf(const WorkState& state, int i, std::optional<double> c,
                       bool forGrid = false);

// The "tabl.txt" / "arc.txt" line: N, t, " ", h, "  ", b, K ass, " ", S, S %,
// " ", C, four blanks, the substance name.
std::string PeakRowLine(const PeakRowTexts& texts);

// Column positions of a row line, from 1, with their lengths.
struct PeakRowColumns {
    static constexpr std::size_t n = 1, nLen = 3;
    static constexpr std::size_t t = 4, tLen = 8;
    static constexpr std::size_t h = 13, hLen = 9;
    static constexpr std::size_t b = 24, bLen = 5;
    static constexpr std::size_t kAss = 29, kAssLen = 8;
    static constexpr std::size_t s = 38, sLen = 9;
    static constexpr std::size_t sPercent = 47, sPercentLen = 8;
    static constexpr std::size_t c = 56, cLen = 9;
    static constexpr std::size_t substance = 69, substanceLen = 32;
};

// A row line read back by its columns (numbers that do not read give 0).
struct PeakRowFields {
    int n = 0;
    double t = 0, h = 0, b = 0;
    std::string kAss;  // as written: a number, or "   -    "
    double s = 0, sPercent = 0;
    std::optional<double> c;  // nullopt for the blank mark "-"
    std::string substance;    // at most 32 characters, blanks on the right dropped
};

PeakRowFields ReadPeakRow(std::string_view line);

// A row line cut as the readers by position take it (the summary grid, the
// verification): each cell also holds the blanks written before its field,
// so that a number one character too wide for its field shifts what the
// following cells see, as it does on paper. The texts are as in the line
// (shorter where it ends early); the values read as numbers, 0 if not one.
struct PeakRowCells {
    static constexpr std::size_t n = 1, nLen = 3;
    static constexpr std::size_t t = 4, tLen = 8;
    static constexpr std::size_t h = 12, hLen = 10;
    static constexpr std::size_t b = 22, bLen = 7;
    static constexpr std::size_t kAss = 29, kAssLen = 8;
    static constexpr std::size_t s = 37, sLen = 10;
    static constexpr std::size_t sPercent = 47, sPercentLen = 8;
    static constexpr std::size_t c = 55, cLen = 10;
    static constexpr std::size_t substance = 69, substanceLen = 32;

    struct Cell {
        std::string text;
        double value = 0;
    };
    Cell tCell, hCell, bCell, sCell;
};

PeakRowCells CutPeakRow(std::string_view line);

}  // namespace ks
