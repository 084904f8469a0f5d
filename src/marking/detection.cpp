#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/cp1251.h"
#include "core/numbers.h"
#include "marking/marking.h"

namespace ks {

namespace {

// Frequency assumed when the header gives none, as the parameters window does.
constexpr double kFallbackFrequency = 16.0;

}  // namespace

DetectionThresholds ComputeDetectionThresholds(WorkState& state) {
    DetectionThresholds t;
    // The gain product is a 16-bit quantity. A product of 0 would divide by
    // zero and one beyond 16 bits (or negative) would wrap and flip the
    // thresholds, so such a scale is taken as 1 and the caller warns.
    const double product = static_cast<double>(Rnd(std::pow(10.0, state.header.gainExponent))) *
                           state.header.gainMultiplier;
    if (product >= 1.0 && product <= 32767.0) {
        t.gain = static_cast<int>(product);
    } else {
        t.gain = 1;
        t.gainValid = false;
    }
    t.startSlope = state.params.upMin * 0.01 * 0.0001 * 32768 * 64 / t.gain;
    t.endSlope = t.startSlope * 0.5;

    auto& tf = state.params.filterTimeConstant;
    if (tf == 0) {
        const double f = state.samplingFrequency > 0 ? state.samplingFrequency : kFallbackFrequency;
        tf = static_cast<std::int16_t>(std::clamp<long long>(Rnd(1000.0 / f), 1, 32767));
    }
    t.minWidth = static_cast<int>(Rnd(1000.0 / tf));
    return t;
}

void DetectPeaks(WorkState& state, Prompts& prompts) {
    const DetectionThresholds th = ComputeDetectionThresholds(state);
    if (!th.gainValid) {
        prompts.Warning("Недопустимый масштаб сигнала (множитель "_cp +
                        IntText(state.header.gainMultiplier) + ", порядок "_cp +
                        IntText(state.header.gainExponent) +
                        "). Пороги обнаружения рассчитаны для масштаба 1."_cp);
    }
    const auto& s = state.workSignal;
    const int n = std::clamp(state.pointCount, 0, kMaxPoints);
    PeakTable& t = state.peaks;

    enum class Detector { Idle, Rising, Falling };
    Detector mode = Detector::Idle;
    int p = 1;
    for (int k = 2; k <= n - 2; ++k) {
        const int d = s[k + 1] - s[k];
        if (mode == Detector::Idle && d > th.startSlope) {
            t.start[p] = static_cast<std::uint16_t>(k - 1);
            t.startLevel[p] = s[k - 10 < 1 ? 1 : k - 10];
            t.extremum[p] = t.startLevel[p];
            // Until a point beats the level 9 points back the apex would be
            // undefined; the start is the nearest sensible stand-in.
            t.apex[p] = static_cast<std::uint16_t>(k - 1);
            mode = Detector::Rising;
        }
        if (mode == Detector::Rising) {
            if (s[k] > t.extremum[p]) {
                t.extremum[p] = s[k];
                t.apex[p] = static_cast<std::uint16_t>(k);
            }
            if (d < 0) mode = Detector::Falling;
        }
        if (mode == Detector::Falling && -d < th.endSlope) {
            t.end[p] = static_cast<std::uint16_t>(k - 1);
            t.endLevel[p] = s[k - 1];
            mode = Detector::Idle;
            // Height above the lower boundary, in mV (one unit is 10000 / 2^21 x G).
            const int h = t.extremum[p] - std::min(t.startLevel[p], t.endLevel[p]);
            const bool highEnough = h * 10000.0 / 2097152.0 * th.gain >= state.params.upMin;
            const bool wideEnough =
                static_cast<int>(t.end[p]) - static_cast<int>(t.start[p]) >= th.minWidth;
            if (highEnough && wideEnough) {
                if (++p > kMaxPeaks) break;
            }
        }
    }
    t.markCount = p - 1;
    ClassifyGroups(t);
}

}  // namespace ks
