// The demo calibration "demo.grd": made the way an analyst makes one, by
// building the table of each calibration chromatogram with the system's own
// code and sending its rows with the known concentrations ("St").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace demogen {

// One calibration chromatogram of the demo series: its substances in peak
// order (UTF-8) and the dose of the mixture it was made with (1 = 100 %).
struct CalibrationRun {
    std::string file;  // in the series folder
    double dose;
    std::vector<std::string> substances;
};

// Concentration of a substance in the demo mixture at 100 %, in the unit of
// the table's C column; 0 for a substance not in the mixture.
double MixtureConcentration(const std::string& substance);

// Writes out/SPACE/demo.grd from the workplace already generated in `out`
// (settings, methods and chromatograms), one block per run in the order
// given, then checks that every chromatogram of the runs identifies all its
// peaks and quantifies each within `tolerance` (relative) of its dose. All
// processing happens in a scratch copy that is removed afterwards, so the
// generated files are not touched. Returns an empty text, or what failed.
std::string WriteDemoCalibration(const std::filesystem::path& out, const std::string& series,
                                 const std::vector<CalibrationRun>& runs, double tolerance);

}  // namespace demogen
