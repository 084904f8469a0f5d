/*
 * Prepares raw chromatogram columns for a SourceRun: it bridges null samples, turns the spelling
 * of a time unit into a factor and puts unevenly timed samples on a uniform axis. The three public
 * functions do not call one another and keep no state. Times must already be in seconds when the
 * uniform axis is built, because the step found there is stored as the interval unchanged.
 */
#include "import/source_run.h"

#include <algorithm>
#include <cctype>

#include "core/cp1251.h"
#include "core/numbers.h"

namespace ks {

namespace {

bool IsNull(double v) {
    return !std::isfinite(v) || v == -9999.0 || std::fabs(v) > 1e30;
}

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

void FillNulls(std::vector<double>& values) {
    std::ptrdiff_t last = -1;  // the last valid index
    const auto n = static_cast<std::ptrdiff_t>(values.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (IsNull(values[i])) continue;
        if (last < 0) {
            // Nulls before the first valid sample have no left neighbour, so they copy that
            // sample.
            for (std::ptrdiff_t k = 0; k < i; ++k) values[k] = values[i];
        } else if (i - last > 1) {
            const double a = values[last], b = values[i];
            // Both ends are valid here, so the gap gets a straight line: 2, null, null, 8 becomes
            // 2, 4, 6, 8.
            for (std::ptrdiff_t k = last + 1; k < i; ++k)
                values[k] =
                    a + (b - a) * static_cast<double>(k - last) / static_cast<double>(i - last);
        }
        last = i;
    }
    if (last < 0) throw ImportRefused("Сигнал пустой"_cp);
    for (std::ptrdiff_t k = last + 1; k < n; ++k) values[k] = values[last];
}

double SecondsPerUnit(const std::string& unit) {
    const std::string u = Lower(unit);
    // Short spellings are compared whole, since a search for "h" or "ms" would also hit longer
    // words.
    if (u.find("millisec") != std::string::npos || u == "ms" || u == "msec") return 0.001;
    if (u.find("min") != std::string::npos) return 60;
    if (u.find("hour") != std::string::npos || u == "h" || u == "hr") return 3600;
    return 1;
}

void UniformFromTimes(const std::vector<double>& times, const std::vector<double>& values,
                      SourceRun& run) {
    const std::size_t n = std::min(times.size(), values.size());
    if (n == 0) throw ImportRefused("Сигнал пустой"_cp);
    if (n == 1) throw ImportRefused("В сигнале одна точка: шаг времени не определить"_cp);
    std::vector<double> steps;
    steps.reserve(n - 1);
    for (std::size_t i = 1; i < n; ++i) {
        // Strictly rising times keep every step above zero, which the divisions by the median and
        // by t1 - t0 below rely on.
        if (!std::isfinite(times[i]) || !std::isfinite(times[i - 1]) || times[i] <= times[i - 1])
            throw ImportRefused("Время не возрастает в точке "_cp +
                                IntText(static_cast<long long>(i + 1)));
        steps.push_back(times[i] - times[i - 1]);
    }
    std::vector<double> sorted = steps;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double span = times[n - 1] - times[0];
    const double mean = span / static_cast<double>(n - 1);
    const bool uniform = std::all_of(steps.begin(), steps.end(),
                                     [&](double s) { return std::fabs(s - mean) <= 1e-3 * mean; });
    if (uniform) {
        run.values.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
        run.interval = mean;
        return;
    }
    // Gaps far wider than the usual step would make up most of the signal.
    const double wanted = std::floor(span / median + 1e-9);
    // The limit is tested while the count is still a double, as casting a huge or non-finite one
    // to an integer is undefined. With 100 points, more than 1200 steps are refused.
    if (!std::isfinite(wanted) || wanted > 2.0 * static_cast<double>(n) + 1000)
        throw ImportRefused("Шаг времени слишком неравномерный"_cp);
    const auto count = static_cast<std::size_t>(wanted) + 1;
    run.values.clear();
    run.values.reserve(count);
    std::size_t k = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each time is computed from the index, so rounding does not add up. Times 0, 1, 2, 4 with
        // values 0, 10, 20, 40 have median step 1 and give five samples; the one at 3 is 30.
        const double t = times[0] + static_cast<double>(i) * median;
        while (k + 2 < n && times[k + 1] < t) ++k;
        const double t0 = times[k], t1 = times[k + 1];
        // Rounding can put the last t slightly past the last time; the clamp then holds the last
        // value instead of extrapolating.
        const double f = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
        run.values.push_back(values[k] + (values[k + 1] - values[k]) * f);
    }
    run.interval = median;
    run.resampled = true;
}

}  // namespace ks
