/*
 * Gives peaks the names of calibration substances whose retention time lies close enough.
 * IdentifySubstances drives the run: it fills the table from the active blocks, turns the same
 * entries into response lines, then passes the table to one of two criteria. Both work through
 * NamePeak and differ in the distance they hand it. Peaks go in ascending order because a name
 * held by an earlier peak is refused to a later one.
 */
#include "quant/identification.h"

#include <algorithm>
#include <cmath>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/numbers.h"
#include "marking/marking.h"

namespace ks {
namespace {

constexpr double kNoDistance = 1e29;

int PeakCount(const PeakTable& peaks) {
    return std::clamp(peaks.markCount, 0, kMaxPeaks);
}

// A substance goes to one peak per run: the earlier peaks, with their names as
// they stand now, have the first claim.
bool TakenBefore(const PeakTable& peaks, int i, const std::string& name) {
    for (int k = 1; k < i; ++k)
        if (peaks[k].substance == name) return true;
    return false;
}

// Gives peak i the nearest slot within the tolerance that no earlier peak
// holds; the later slot wins on equal distances. `distance` maps a slot to
// its distance from the peak.
template <typename Distance>
void NamePeak(PeakTable& peaks, int i, const IdentificationTable& table, double tol,
              Distance distance) {
    double best = kNoDistance;
    for (int j = 1; j <= table.Count(); ++j) {
        const double d = distance(j);
        // The strict d < tol names nothing at zero tolerance, even on an exact match. With t = 200
        // s and 5 %, tol is 10: of slots at 195 and 205 s, in that order, the second wins, and 190
        // s is out. Without a match the peak keeps its previous name.
        if (d <= best && d < tol && !TakenBefore(peaks, i, table.name[j])) {
            peaks[i].substance = table.name[j];
            best = d;
        }
    }
}

}  // namespace

void IdentificationTable::Add(const std::string& substance, double seconds) {
    // After a wrap slot order is no longer file order: on equal distances entry 81, in slot 1,
    // loses to older entries in higher slots.
    const int slot = filled % kIdentificationSlots + 1;
    name[slot] = substance;
    time[slot] = seconds;
    ++filled;
}

void IdentifyByAbsoluteTime(WorkState& state, const IdentificationTable& table) {
    PeakTable& peaks = state.peaks;
    for (int i = 1; i <= PeakCount(peaks); ++i) {
        const double t = PointsToSeconds(state, peaks[i].apex);
        const double tol = t * state.params.tolerance * 0.01;
        NamePeak(peaks, i, table, tol, [&](int j) { return std::fabs(table.time[j] - t); });
    }
}

bool IdentifyByRelativeTime(WorkState& state, const IdentificationTable& table, unsigned tRef,
                            Prompts& prompts) {
    PeakTable& peaks = state.peaks;
    const int ref = state.params.referencePeak;
    if (tRef == 0) {
        prompts.Info("Нет указанного вещества"_cp);
        return false;
    }
    if (ref < 1 || ref > PeakCount(peaks)) {
        prompts.Info("Неверен номер опорного пика"_cp);
        return false;
    }
    // A reference peak without an apex gives every ratio 0, so nothing is named.
    const double refApex = peaks[ref].apex;
    for (int i = 1; i <= PeakCount(peaks); ++i) {
        // Apexes in points suffice, as the seconds per point cancel out. Apex 3000 over a
        // reference of 1500 gives r = 2, and at 5 % tol is 0.1.
        const double r = refApex > 0 ? peaks[i].apex / refApex : 0.0;
        const double tol = r * state.params.tolerance * 0.01;
        NamePeak(peaks, i, table, tol, [&](int j) { return std::fabs(table.time[j] / tRef - r); });
    }
    return true;
}

void SetClippedFlags(PeakTable& peaks) {
    for (int i = 1; i <= PeakCount(peaks); ++i)
        peaks[i].clipped = peaks[i].extremum > 32000 || peaks[i].extremum < -32000;
}

void IdentifySubstances(WorkState& state, Prompts& prompts) {
    const std::string header = BuildCalibrationHeader(state);
    WriteConditionsLine(state, header);
    const auto calibration = ReadActiveCalibrationLines(state);

    // Must precede the naming and the flags, which read apex and extremum.
    ExtremumStep(state);

    const bool relative = state.params.criterion == IdentCriterion::RelativeTime;
    IdentificationTable table;
    unsigned tRef = 0;
    std::vector<std::string> responses;
    for (const auto& block : ReadActiveBlocks(*calibration, header)) {
        for (const auto& entry : block.entries) {
            table.Add(entry.substance, entry.retentionTime);
            // The last matching entry wins. A time of 125.7 s gives 125; one below 1 s gives 0,
            // which IdentifyByRelativeTime refuses.
            if (relative && entry.substance == state.params.referenceSubstance)
                tRef = static_cast<unsigned>(
                    std::clamp<long long>(Trunc(entry.retentionTime), 0, 65535));
            responses.push_back(ConvertEntry(entry.line, block.scale, block.gainCode));
        }
    }
    WriteResponseTable(state, responses);

    if (relative) {
        // A refusal ends the run with both files written and the clipped flags as they were.
        if (!IdentifyByRelativeTime(state, table, tRef, prompts)) return;
    } else {
        IdentifyByAbsoluteTime(state, table);
    }
    SetClippedFlags(state.peaks);
}

}  // namespace ks
