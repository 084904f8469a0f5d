// The marking of the current chromatogram: grouping into unresolved groups,
// automatic detection and the extremum step.
#pragma once

#include <cstdint>
#include <string>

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
// The idle detector's scan: the first k of from..last whose step
// s[k + 1] - s[k] is above `above`, or last + 1 when none is.
int FirstStepAbove(const std::int16_t* s, int from, int last, int above);

// "Авто+": the detector that follows the noise of the signal. The slope
// thresholds come from the spread of the signal's differences (over a lag of
// a quarter of the minimum width, at least 5 points) in the quietest quarter
// of the run, so Up min is only the height test. A fall ends a peak only
// after it has stayed shallow for a few points, or has eased to a small share
// of the peak's steepest (a long tail); a rise steeper than the start
// threshold ends it at once, the next peak starting beside it. A flat run
// while rising stops the rise after about the minimum width, so a flat
// stretch does not join what is before it to the next peak. The height test
// is taken above the chord between the boundaries. Out of a valley that is
// the recovery of a dip under the baseline the next peak starts where the
// rise is slowest; a rise to a plateau that does not fall back halfway, or
// falls on into a dip deeper than it rose, is a step of the baseline and no
// peak. A peak still falling at the last point is marked up to it once it
// has fallen halfway. The 255 limit is warned about as DetectPeaks does.
void DetectPeaksPlus(WorkState& state, Prompts& prompts);

// The thresholds of "Авто+" on the current signal, in units of the lagged
// difference s[k+half+1] - s[k-half].
struct NoiseThresholds {
    int gain = 1;
    bool gainValid = true;
    int minWidth = 0;         // Wmin, points
    int half = 0;             // the lag is 2 x half + 1 points
    double center = 0.0;      // median of the blocks' mean differences: the drift
    double sigma = 0.0;       // deviation of the differences on the baseline
    double startSlope = 0.0;  // above center + startSlope a peak starts
    double endSlope = 0.0;    // within center +- endSlope the signal is flat
    int flatRun = 0;          // flat steps that stop a rise
};
NoiseThresholds ComputeNoiseThresholds(WorkState& state);

// Detection by "Авто+" with given thresholds into a table (kinds not set).
// Returns false when a qualifying peak beyond the 255th stopped it.
bool DetectWithNoiseThresholds(const WorkState& state, const NoiseThresholds& th, double upMin,
                               PeakTable& peaks);

// The warning said when marking stops at the 255th peak, ending at lastEnd.
std::string MarkingLimitText(const WorkState& state, int lastEnd);

// Apex, extremum and boundary levels of every peak from start and end. The
// substance names are reset to "?" unless keepNames is set (a hand edit, a
// comment save) or the table is built. With "Авто+" the polarity of a peak
// is judged against the chord between its boundaries (the signal's sum over
// the peak against the chord's), not against the midpoint.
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
