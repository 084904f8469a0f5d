// The marking of the current chromatogram: grouping into unresolved groups,
// automatic detection and the extremum step.
#pragma once

#include <cstdint>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Kinds 'M', 'B', 'G', 'E' from the touching rule, then the valley check.
void ClassifyGroups(PeakTable& peaks);

// Automatic detection on the work signal; replaces the marking. A qualifying
// peak past the 255th stops it: the warning "Найдено больше 255 пиков:
// разметка остановлена на T мин. Увеличьте Up min или Тф." (T the end of the
// 255th peak in minutes, 2 decimals) is said and kept in markingLimitNote.
void DetectPeaks(WorkState& state, Prompts& prompts);

// Apex, extremum and boundary levels of every peak from start and end. The
// substance names are reset to "?" unless keepNames is set (a hand edit, a
// comment save) or the table is built.
void ExtremumStep(WorkState& state, bool keepNames = false);

// The detector's thresholds for the current header and parameters.
struct DetectionThresholds {
    int gain = 1;             // G = rnd(10^gainExponent) x gainMultiplier
    bool gainValid = true;    // false: G was 0 or beyond 16 bits and 1 is used
    double startSlope = 0.0;  // T1, ADC units per point
    double endSlope = 0.0;    // T2
    int minWidth = 0;         // Wmin, points
};

// Computes the thresholds. When Tf is 0 it is first set from the sampling
// frequency, and that value stays in state.params.
DetectionThresholds ComputeDetectionThresholds(WorkState& state);

}  // namespace ks
