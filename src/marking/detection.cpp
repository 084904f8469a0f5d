#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/cp1251.h"
#include "core/numbers.h"
#include "marking/marking.h"

namespace ks {

namespace {

// Frequency assumed when the header gives none, as the parameters window does.
constexpr double kFallbackFrequency = 16.0;

}  // namespace

std::string MarkingLimitText(const WorkState& state, int lastEnd) {
    const double f = state.samplingFrequency > 0 ? state.samplingFrequency : kFallbackFrequency;
    const double minutes = lastEnd * state.decimationWidth / f / 60.0;
    return "Найдено больше 255 пиков: разметка остановлена на "_cp + FixedText(minutes, 1, 2) +
           " мин. Увеличьте Up min или Тф."_cp;
}

DetectionThresholds ComputeDetectionThresholds(WorkState& state) {
    DetectionThresholds t;
    // The gain product is a 16-bit quantity. A product of 0 would divide by
    // zero and one beyond 16 bits would wrap and flip the thresholds, so such
    // a scale is taken as 1 and the caller warns. A negative product that
    // fits is a scale like any other and is used as it stands.
    const double product = static_cast<double>(Rnd(std::pow(10.0, state.header.gainExponent))) *
                           state.header.gainMultiplier;
    if (product != 0.0 && product >= -32768.0 && product <= 32767.0) {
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

// Eight steps at a time. Steps are taken with saturation, which leaves their
// comparison with any bound of -32768..32766 as it is.
int FirstStepAbove(const std::int16_t* s, int from, int last, int above) {
    int k = from;
#if defined(__SSE2__)
    if (above >= -32768 && above <= 32766) {
        const __m128i bound = _mm_set1_epi16(static_cast<short>(above));
        for (; k + 7 <= last; k += 8) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 1));
            const int hits = _mm_movemask_epi8(_mm_cmpgt_epi16(_mm_subs_epi16(next, here), bound));
            if (hits != 0) return k + __builtin_ctz(static_cast<unsigned>(hits)) / 2;
        }
    }
#endif
    while (k <= last && s[k + 1] - s[k] <= above) ++k;
    return k;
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
    const double upMin = state.params.upMin;
    PeakTable& t = state.peaks;
    state.markingLimitNote.clear();

    // The steps d are integers, so d > T holds exactly when d > floor(T);
    // integer thresholds keep the scan free of conversions. Beyond +-65536
    // no step (or every step) passes, as with the real thresholds; no step
    // compares greater than a NaN.
    auto integerBound = [](double x) {
        if (std::isnan(x)) return 65536;
        return static_cast<int>(std::clamp(std::floor(x), -65537.0, 65536.0));
    };
    const int startAbove = integerBound(th.startSlope);  // idle: d > T1 starts a peak
    const int endAbove = integerBound(-th.endSlope);     // falling: -d < T2 ends it

    // The detector runs idle -> rising -> falling -> idle; a peak starts,
    // turns and ends within the iteration k that sees the step d = s[k+1] - s[k].
    const int last = n - 2;
    int p = 1;
    int k = 2;
    while (k <= last) {
        k = FirstStepAbove(s.data(), k, last, startAbove);  // idle
        if (k > last) break;
        const int start = k - 1;
        const std::int16_t startLevel = s[k - 10 < 1 ? 1 : k - 10];
        // Until a point beats the level 9 points back the apex would be
        // undefined; the start is the nearest sensible stand-in.
        std::int16_t extremum = startLevel;
        int apex = start;
        // Rising, from the iteration in which the peak started: the first
        // point reaching the maximum is the apex; a fall fixes it.
        for (;;) {
            if (s[k] > extremum) {
                extremum = s[k];
                apex = k;
            }
            if (s[k + 1] - s[k] < 0) break;
            if (++k > last) break;
        }
        if (k > last) break;  // still rising at the end: not marked
        // Falling, from the iteration in which the fall began.
        while (s[k + 1] - s[k] <= endAbove)
            if (++k > last) break;
        if (k > last) break;  // still falling at the end: not marked
        const int end = k - 1;
        const std::int16_t endLevel = s[k - 1];
        ++k;

        // Height above the lower boundary, in mV (one unit is 10000 / 2^21 x G).
        const int h = extremum - std::min(startLevel, endLevel);
        const bool highEnough = h * 10000.0 / 2097152.0 * th.gain >= upMin;
        const bool wideEnough = end - start >= th.minWidth;
        if (!highEnough || !wideEnough) continue;  // the slot is reused
        if (p > kMaxPeaks) {
            // A qualifying peak beyond the table's room: marking stops after
            // the last one marked, at its end.
            state.markingLimitNote = MarkingLimitText(state, t[kMaxPeaks].end);
            prompts.Warning(state.markingLimitNote);
            break;
        }
        t[p].start = static_cast<std::uint16_t>(start);
        t[p].end = static_cast<std::uint16_t>(end);
        t[p].apex = static_cast<std::uint16_t>(apex);
        t[p].extremum = extremum;
        t[p].startLevel = startLevel;
        t[p].endLevel = endLevel;
        ++p;
    }
    t.markCount = p - 1;
    ClassifyGroups(t);
}

}  // namespace ks
