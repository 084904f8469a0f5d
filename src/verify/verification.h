// Verification of the chromatograph's repeatability: method X compares the
// peaks of one table ("tabl.txt"), method Y the rows of a series ("arc.txt"),
// by their relative deviations from the mean and the relative standard
// deviation (СКО). Both write the protocol "poverka" in the program folder;
// this module owns its layout and that of its printout.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "view/print_layout.h"

namespace ks {

std::filesystem::path VerificationProtocolPath(const WorkState& state);  // "poverka"

// Sums of one quantity over the observations, and what follows from them.
// A mean of 0, or a value that does not come out as a finite number, is
// undefined (nullopt): no division by zero and no NaN reach a text.
class Spread {
  public:
    void Add(double x);
    int Count() const { return n_; }
    std::optional<double> Mean() const;
    // (x - mean) / mean x 100.
    std::optional<double> Deviation(double x) const;
    // v = (n Σx² - (Σx)²) / n / (n - 1); its root when v > 0, else v itself
    // (equal values leave 0 or a rounding residue); v / mean x 100.
    std::optional<double> RelativeSd() const;

  private:
    int n_ = 0;
    double sum_ = 0, sumSquares_ = 0;
};

// A number in the fixed form, or "не определено" in the protocol.
std::string ProtocolNumber(std::optional<double> x, int w, int d);
// The same for the window's grid and labels, with "-" for undefined.
std::string GridNumber(std::optional<double> x, int w, int d);

// What a window shows and the protocol holds. Grid row 0 is the headings.
struct Verification {
    std::string title;  // method X: the table's first line
    bool tooFew = false;  // fewer than 3 observations: "Мало пиков" / "Мало хроматограмм"
    std::vector<std::vector<std::string>> grid;
    std::vector<std::string> labels;    // the СКО labels, "СКО по ... " value " %"
    std::vector<std::string> protocol;  // the lines of "poverka"
};

// From the lines of "tabl.txt": title, three header lines, one row per peak.
Verification VerificationXOf(const std::vector<std::string>& tableLines);
// From the lines of "arc.txt": three header lines, then the rows.
Verification VerificationYOf(const std::vector<std::string>& archiveLines);

// The windows' activation and the batch commands: reads "tabl.txt" (or
// "arc.txt"), rewrites "poverka", then says "Мало пиков" ("Мало хроматограмм")
// through prompts when there are fewer than 3 observations. A missing table
// file throws IoError and leaves "poverka" as it was.
Verification VerifyMethodX(const WorkState& state, Prompts& prompts);
Verification VerifyMethodY(const WorkState& state, Prompts& prompts);

// The printout of "poverka": font size 10 above 150 dpi, else 8 (s); left
// edge dpi / 3; line k at k x 4 x s. The dashes are left out, the title
// and the lines after the rows are printed whole, the header and the rows in
// pieces at the left edge + (first character) x 2 x s. Reads the file first,
// so a missing one (IoError) prints nothing.
std::vector<std::string> ReadVerificationProtocol(const WorkState& state);
void PrintVerificationX(const WorkState& state, const std::vector<std::string>& protocol,
                        PageSink& pages);
void PrintVerificationY(const WorkState& state, const std::vector<std::string>& protocol,
                        PageSink& pages);

}  // namespace ks
