/*
 * Turns peak areas into concentrations by way of the calibration points. An area is scaled to a
 * response, the response is placed on a straight line between two points of the same substance,
 * and the result goes into the peak's row. With the internal standard, a factor taken from the
 * standard's row scales the other rows when they are shown. Concentrations must therefore be
 * computed before the factor, and the factor before display, since each step reads what the one
 * before left in state.peaks.
 */
#include "quant/quantitation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ks {
namespace {

// The point search in ConcentrationOf passes over points at this distance from R or farther.
constexpr double kFar = 1e29;

double Finite(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

QuantitationTable LoadQuantitationTable(const ResponseTable& responses) {
    QuantitationTable t;  // slot 1: the origin, empty name, c = r = 0
    int next = 2;
    bool wrapped = false;
    for (const auto& e : responses.entries) {
        // Cut before the comparison, so names that differ only past this length share a slot when
        // their concentrations are equal.
        const std::string name = e.substance.substr(0, kSubstanceNameLength);
        bool replaced = false;
        for (int j = 1; j <= t.count; ++j) {
            if (t.name[j] == name && t.concentration[j] == e.concentration) {
                t.response[j] = e.response;
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        t.name[next] = name;
        t.concentration[next] = e.concentration;
        t.response[next] = e.response;
        // After the wrap count stays at the last slot, because the slots from next on still hold
        // older points that must be searched.
        if (!wrapped) t.count = next;
        if (++next > kQuantitationSlots) {
            next = 2;
            wrapped = true;
        }
    }
    return t;
}

double ConcentrationOf(const QuantitationTable& t, const std::string& substance, double R) {
    int below = 0, above = 0, matches = 0;
    double dBelow = kFar, dAbove = kFar;
    for (int j = 1; j <= t.count; ++j) {
        if (t.name[j] != substance) continue;
        const double d = std::fabs(R - t.response[j]);
        ++matches;
        if (t.response[j] <= R && d < dBelow) below = j, dBelow = d;
        if (t.response[j] >= R && d < dAbove) above = j, dAbove = d;
    }
    if (matches == 0) return 0.0;  // no calibration point for this substance
    if (above == 0 && matches > 1) {
        // Above every point: the line through the two highest points.
        above = below;
        // With points (c, r) = (1, 100) and (2, 200) and R = 300, below becomes the first point
        // and the line gives 1 + 200 * 1 / 100 = 3.
        double smallest = std::numeric_limits<double>::infinity();
        for (int j = 1; j <= t.count; ++j) {
            if (t.name[j] != substance) continue;
            const double diff = t.response[above] - t.response[j];
            if (diff > 0 && diff < smallest) below = j, smallest = diff;
        }
    } else if (above == 0) {
        // One point only, and it lies below R: the line from the origin runs on through it, so (2,
        // 100) with R = 150 gives 3.
        above = below;
        below = 1;
    }
    // No slot was picked although the name matched, as happens when R is NaN and every comparison
    // fails.
    if (above == 0) return 0.0;
    // The origin becomes the lower end when no point lies under R, and also when one point equals
    // R and was picked for both ends: (2, 100) with R = 100 then gives exactly 2.
    if (below == 0 || below == above) below = 1;
    const double span = t.response[above] - t.response[below];
    // A vertical line (equal responses at both ends) reads as its upper end.
    if (span == 0) return Finite(t.concentration[above], 0.0);
    const double c =
        t.concentration[below] +
        (R - t.response[below]) * (t.concentration[above] - t.concentration[below]) / span;
    return Finite(c, 0.0);
}

double PeakResponse(const WorkState& state, double area) {
    const double pointSeconds =
        state.samplingFrequency > 0 ? state.decimationWidth / state.samplingFrequency : 0.0;
    const double scale = state.scaleFactor != 0 ? state.scaleFactor : 1.0;
    // ReconstructOffScalePeaks divides the signal by 10 and raises gainExponent by one; the power
    // of ten offsets this, so area 50 at exponent 1 gives the response of area 500 at exponent 0.
    const double gain =
        state.header.gainMultiplier * std::pow(10.0, state.header.gainExponent) / 64;
    return Finite(area * gain * pointSeconds * 0.30517578125 / scale, 0.0);
}

void ComputeConcentrations(WorkState& state, const QuantitationTable& table) {
    PeakTable& peaks = state.peaks;
    const int n = std::clamp(peaks.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= n; ++i) {
        if (peaks[i].area < 0) peaks[i].area = 0;
        if (peaks[i].substance == "?") continue;
        peaks[i].calConcentration =
            ConcentrationOf(table, peaks[i].substance, PeakResponse(state, peaks[i].area));
    }
}

void ComputeConcentrations(WorkState& state) {
    ComputeConcentrations(state, LoadQuantitationTable(ReadResponseTable(state)));
}

double StandardConcentration(const ProcessingParameters& params) {
    const double b = params.standardB != 0 ? params.standardB : 1.0;
    return Finite(params.standardA / b, 0.0);
}

void ComputeInternalStandardFactor(WorkState& state) {
    PeakTable& peaks = state.peaks;
    const int s = state.params.standardPeak;
    if (s < 1 || s > std::clamp(peaks.markCount, 0, kMaxPeaks) || peaks[s].substance == "?") {
        peaks.internalStandardFactor = 1.0;
        return;
    }
    // Needs ComputeConcentrations to have run. With Cst = 10 and a calibrated 4 the factor is 2.5,
    // and a row calibrated at 6 is shown as 15.
    double c = peaks[s].calConcentration;
    if (c == 0) c = 1;
    peaks.internalStandardFactor = Finite(StandardConcentration(state.params) / c, 1.0);
}

std::optional<double> DisplayedConcentration(const WorkState& state, int row) {
    const PeakTable& peaks = state.peaks;
    if (row < 1 || row > kMaxPeaks || peaks[row].substance == "?") return std::nullopt;
    if (state.params.quantMethod != QuantMethod::InternalStandard)
        return peaks[row].calConcentration;
    // Returned directly, because factor times calConcentration would show 0 for a standard
    // calibrated at 0.
    if (row == state.params.standardPeak) return StandardConcentration(state.params);
    return peaks.internalStandardFactor * peaks[row].calConcentration;
}

}  // namespace ks
