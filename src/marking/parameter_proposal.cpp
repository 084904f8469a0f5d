#include "marking/parameter_proposal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cp1251.h"
#include "core/numbers.h"
#include "marking/marking.h"

namespace ks {

namespace {

constexpr double kUpMinNoises = 10.0;  // Up min over the baseline noise
constexpr double kPointsAtHalf = 8.0;  // points across the narrowest peak at half height
constexpr int kFittingPoints = 32000;  // a recording must fit the signal with room to spare
constexpr double kFallbackFrequency = 16.0;

// Deviation of points from..to about their least-squares line.
double ResidualDeviation(const WorkState& state, int from, int to) {
    const auto& s = state.workSignal;
    const double n = to - from + 1;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = from; i <= to; ++i) {
        const double x = i - from, y = s[Ix(i)];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double det = n * sxx - sx * sx;
    const double b = det != 0 ? (n * sxy - sx * sy) / det : 0.0;
    const double a = (sy - b * sx) / n;
    double ss = 0;
    for (int i = from; i <= to; ++i) {
        const double r = s[Ix(i)] - a - b * (i - from);
        ss += r * r;
    }
    return std::sqrt(ss / std::max(1.0, n - 2));
}

// Width at half height above the chord between the boundaries, in points,
// the crossings placed between points.
double HalfWidth(const WorkState& state, const PeakEntry& p) {
    const auto& s = state.workSignal;
    const int a = p.apex, first = p.start, last = p.end;
    auto chord = [&](double x) {
        return last == first ? s[Ix(first)]
                             : s[Ix(first)] + (s[Ix(last)] - s[Ix(first)]) * (x - first) /
                                                  static_cast<double>(last - first);
    };
    const double half = (s[Ix(a)] + chord(a)) / 2;
    double left = first, right = last;
    for (int i = a; i > first; --i) {
        if (s[Ix(i - 1)] <= half) {
            left = i - 1 + (half - s[Ix(i - 1)]) / std::max(1.0, double(s[Ix(i)] - s[Ix(i - 1)]));
            break;
        }
    }
    for (int i = a; i < last; ++i) {
        if (s[Ix(i + 1)] <= half) {
            right = i + (s[Ix(i)] - half) / std::max(1.0, double(s[Ix(i)] - s[Ix(i + 1)]));
            break;
        }
    }
    return right - left;
}

double TwoFigures(double x) {
    if (!(x > 0)) return 0.0;
    const double scale = std::pow(10.0, std::floor(std::log10(x)) - 1);
    return std::round(x / scale) * scale;
}

// Decimals that show a value of two significant figures (at least 2).
int DecimalsFor(double x) {
    if (!(x > 0)) return 2;
    return std::clamp(1 - static_cast<int>(std::floor(std::log10(x))), 2, 8);
}

}  // namespace

ParameterProposal ProposeParameters(WorkState& state) {
    ParameterProposal pr;
    const NoiseThresholds th = ComputeNoiseThresholds(state);  // also settles Tf 0
    const int n = std::clamp(state.pointCount, 0, kMaxPoints);
    const int block = std::max(16, 2 * th.minWidth);
    if (n < 4 * block) return pr;
    pr.valid = true;

    // The baseline stretch: among blocks of about two minimum widths, the
    // one at the tenth percentile of noise; the very quietest may be a dead
    // or clipped stretch rather than baseline.
    struct Block {
        int from;
        double noise;
    };
    std::vector<Block> blocks;
    for (int from = 1; from + block - 1 <= n; from += block) {
        const double d = ResidualDeviation(state, from, from + block - 1);
        if (d > 0) blocks.push_back({from, d});
    }
    double noise = 1.0;  // below one unit the quantisation is all that is seen
    if (!blocks.empty()) {
        std::sort(blocks.begin(), blocks.end(),
                  [](const Block& x, const Block& y) { return x.noise < y.noise; });
        const Block& b = blocks[blocks.size() / 10];
        pr.noiseFrom = b.from;
        pr.noiseTo = b.from + block - 1;
        // That quantile of deviations from block - 2 degrees of freedom lies
        // about 1.28 of their spread, 1 / sqrt(2 (block - 2)), below the
        // deviation of the noise.
        const double bias = 1.0 - 1.2816 / std::sqrt(2.0 * (block - 2));
        noise = std::max(noise, b.noise / bias);
    } else {
        pr.noiseFrom = 1;
        pr.noiseTo = block;
    }
    // In the detector's own scale, so that its height test sees what is meant.
    const double mvPerUnit = std::abs(10000.0 / 2097152.0 * th.gain);
    pr.noiseMv = noise * mvPerUnit;

    // The narrowest peak that stands clear of that noise, at the present Tf.
    PeakTable found;
    DetectWithNoiseThresholds(state, th, kUpMinNoises * noise * mvPerUnit, found);
    double narrowest = 0;
    for (int i = 1; i <= found.markCount; ++i) {
        const double w = HalfWidth(state, found[Ix(i)]);
        if (w > 0 && (narrowest == 0 || w < narrowest)) {
            narrowest = w;
            pr.narrowestApex = found[Ix(i)].apex;
        }
    }

    const double f = state.samplingFrequency > 0 ? state.samplingFrequency : kFallbackFrequency;
    const int current = std::max(1, state.decimationWidth);
    int width = current;
    if (narrowest > 0) {
        pr.narrowestWidth = PointsToSeconds(state, narrowest);
        width = static_cast<int>(Rnd(narrowest * current / kPointsAtHalf));
    }
    const int fitting = static_cast<int>(
        std::ceil(state.durationSeconds * f / static_cast<double>(kFittingPoints)));
    width = std::clamp(std::max(width, fitting), 1, 255);
    pr.tf = static_cast<std::int16_t>(std::clamp<long long>(Rnd(width * 1000.0 / f), 1, 32767));

    // Fewer samples a point leave more noise in it (white noise grows as the
    // square root); more samples are not counted on to smooth it.
    const double noiseThen = width < current ? noise * std::sqrt(double(current) / width) : noise;
    pr.upMin = TwoFigures(kUpMinNoises * noiseThen * mvPerUnit);
    return pr;
}

std::string ProposalRefusal() {
    return "Запись слишком коротка для подбора параметров."_cp;
}

std::string ProposalQuestion(const WorkState& state, const ParameterProposal& pr) {
    auto minutes = [&](int point) { return FixedText(PointsToSeconds(state, point) / 60, 1, 2); };
    std::string q = "Шум базовой линии на участке "_cp + minutes(pr.noiseFrom) + "–"_cp +
                    minutes(pr.noiseTo) + " мин: "_cp +
                    FixedText(pr.noiseMv, 1, DecimalsFor(pr.noiseMv)) + " мВ.\n"_cp;
    if (pr.narrowestApex > 0)
        q += "Самый узкий пик: "_cp + minutes(pr.narrowestApex) +
             " мин, ширина на половине высоты "_cp + FixedText(pr.narrowestWidth, 1, 2) +
             " с.\n"_cp;
    else
        q += "Пиков не найдено, Тф по длине записи.\n"_cp;
    q += "Предлагается: Тф = "_cp + IntText(pr.tf) + " мс, Up min = "_cp +
         FixedText(pr.upMin, 1, DecimalsFor(pr.upMin)) + " мВ. Применить?"_cp;
    return q;
}

void ApplyProposal(WorkState& state, const ParameterProposal& pr) {
    if (!pr.valid) return;
    state.params.filterTimeConstant = pr.tf;
    state.params.upMin = pr.upMin;
    state.params.methodName = "?";
}

}  // namespace ks
