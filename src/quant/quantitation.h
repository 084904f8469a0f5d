// Concentrations of the identified peaks from the response table "grad.dat":
// absolute calibration, or scaled by the internal standard.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "calib/calibration.h"
#include "core/work_state.h"

namespace ks {

constexpr int kQuantitationSlots = 128;

// Working table: slot 1 is the origin (no name, c = 0, r = 0); slots 2..128
// come from "grad.dat", a repeated (name, c) replacing the response of its
// slot; after slot 128 filling goes on at slot 2.
struct QuantitationTable {
    std::array<std::string, kQuantitationSlots + 1> name;
    std::array<double, kQuantitationSlots + 1> concentration{};
    std::array<double, kQuantitationSlots + 1> response{};
    int count = 1;  // slots searched, the origin included
};

QuantitationTable LoadQuantitationTable(const ResponseTable& table);

// The calibration concentration of a response R of a substance. Between two
// points: linear interpolation; above the highest: along the two highest
// points; otherwise along the origin and the point. A substance with no point
// gives 0, and a line whose two ends have equal responses gives the upper
// end's concentration, so the result is always a finite number.
double ConcentrationOf(const QuantitationTable& table, const std::string& substance,
                       double response);

// Peak response R = S / scaleFactor for an area in ADC units x points.
double PeakResponse(const WorkState& state, double area);

// Fills calConcentration of every identified row from "grad.dat" (a missing
// file counts as empty); negative areas become 0 first; rows "?" keep their
// value.
void ComputeConcentrations(WorkState& state);
// The same from a table already loaded.
void ComputeConcentrations(WorkState& state, const QuantitationTable& table);

// Cst = a / b of the parameters (b = 0 is taken as 1).
double StandardConcentration(const ProcessingParameters& params);

// internalStandardFactor = Cst / calConcentration(N st), the divisor 1 when
// it is 0. When the standard row does not exist or is not identified the
// factor is 1 (the concentrations stay as calibrated).
void ComputeInternalStandardFactor(WorkState& state);

// The C of row i as the table file and the grid show it; nullopt (the blank
// mark) for a row whose substance is "?".
std::optional<double> DisplayedConcentration(const WorkState& state, int row);

}  // namespace ks
