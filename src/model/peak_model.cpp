/*
 * Models a group of overlapping peaks as pairs of Gaussians and turns them into peak areas.
 * ChooseGroup finds the rows, InitialModel sets starting values and the slider functions change
 * them. Synthesize then writes the summed curve behind the chromatogram in workSignal, where
 * DrawModelCurve reads it, so a changed parameter shows after a new synthesis. AcceptModel takes
 * the areas from the parameters and reuses the scratch area for single members, so the group's
 * curve is gone once it has run.
 */
#include "model/peak_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/cp1251.h"
#include "core/numbers.h"
#include "quant/peak_row.h"
#include "quant/quantitation.h"
#include "quant/table_files.h"
#include "view/view_geometry.h"

namespace ks {

namespace {

constexpr int kScratchEnd = kMaxPoints - 1;  // 32767: the last index a synthesis fills

// Saturates instead of wrapping: the clamp runs in 64 bits before the cast, so 40000 becomes 32767
// in a signed 16-bit field and -5 becomes 0 in an unsigned one.
template <class T>
T Limited(long long v) {
    return static_cast<T>(
        std::clamp<long long>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Width 0 would divide by zero in the exponent. The loops then visit the centre alone, where d is
// 0, so the component is one point of full height.
double Variance(int width) {
    return width == 0 ? 0.01 : static_cast<double>(width) * width;
}

void ClearScratch(WorkState& state) {
    for (int i = std::max(1, state.pointCount + 1); i <= kScratchEnd; ++i)
        state.workSignal[Ix(i)] = 0;
}

// One component of the synthesis; false when it would reach index 32768.
bool AddComponent(WorkState& state, int offset, int time, int height, int width) {
    const long long c = static_cast<long long>(time) + offset;
    // The right wing ends four widths past the centre. Centre 32000 with width 191 ends at 32764
    // and fits; width 200 would end at 32800 and is refused before anything is written.
    if (c + 4LL * width >= kMaxPoints) return false;
    const double v = Variance(width);
    // Behind the chromatogram only: a component moved far to the left must
    // not write into the signal the table was built from.
    const long long from = std::max<long long>(c - 4LL * width, state.pointCount + 1);
    for (long long i = from; i <= c + 4LL * width; ++i) {
        const double d = static_cast<double>(i - c);
        const double s = state.workSignal[Ix(i)] + height * std::exp(-0.5 * d * d / v);
        state.workSignal[Ix(i)] = static_cast<std::int16_t>(Rnd(std::clamp(s, -32768.0, 32767.0)));
    }
    return true;
}

// The model value behind point p, 0 outside the array.
int ModelValue(const WorkState& state, const GroupModel& model, long long p) {
    const long long i = p + model.modelOffset;
    if (i < 1 || i > kMaxPoints) return 0;
    return state.workSignal[Ix(i)];
}

// The curve of points from..to through modelOffset, from the zero level.
void DrawThrough(const WorkState& state, const GroupModel& model, Canvas& canvas, long long from,
                 long long to) {
    const ViewGeometry g = ViewGeometry::Of(state);
    if (g.pointsPerPixel <= 0) return;
    const long long x0 = std::clamp<long long>(g.ColumnOfPoint(from), g.left, g.right);
    const long long x1 = std::clamp<long long>(g.ColumnOfPoint(to), g.left, g.right);
    canvas.MoveTo(static_cast<int>(x0), g.zeroLevelY);
    // Takes one model value per pixel column, so points that fall between two columns are not
    // drawn.
    for (long long x = x0; x <= x1; ++x) {
        const long long p = g.CurvePoint(static_cast<int>(x));
        const double y = std::clamp(g.RowOfValue(ModelValue(state, model, p)),
                                    static_cast<double>(g.top), static_cast<double>(g.bottom));
        canvas.LineTo(static_cast<int>(x), static_cast<int>(Rnd(y)));
    }
}

}  // namespace

// Rows without a positive number stay out of the mean. Values 0.8 and 1.5 average 1.15, so the
// tail goes right; a mean of exactly 1 counts as left.
std::optional<bool> TailToLeftOfTable(const PeakTable& peaks) {
    double sum = 0;
    int count = 0;
    for (int i = 1; i <= peaks.markCount; ++i) {
        const double k = ReadReal(AsymmetryText(peaks, i));
        if (k > 0) {
            sum += k;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return !(sum / count > 1);
}

GroupChoice ChooseGroup(const PeakTable& peaks, long long clickPoint) {
    GroupChoice choice;
    // -1 means no 'B' met yet. The strict comparison keeps the earlier row on a tie: starts 100
    // and 200 are both 50 away from a click at 150.
    long long best = -1;
    for (int i = 1; i <= peaks.markCount; ++i) {
        if (peaks[Ix(i)].kind != 'B') continue;
        const long long d = std::llabs(static_cast<long long>(peaks[Ix(i)].start) - clickPoint);
        if (best < 0 || d < best) {
            best = d;
            choice.first = i;
        }
    }
    if (choice.first == 0) {
        choice.refusal = "В разметке нет групп неразделенных пиков."_cp;
        return choice;
    }
    for (int i = choice.first + 1; i <= peaks.markCount && choice.last == 0; ++i)
        if (peaks[Ix(i)].kind == 'E') choice.last = i;
    if (choice.last == 0) {
        choice.refusal = "У группы нет последнего пика. Исправьте разметку."_cp;
        return choice;
    }
    // Rows 3 to 18 are 16 members and pass; 3 to 19 are refused. The indices stay filled then, so
    // a caller has to test refusal.
    if (choice.last - choice.first + 1 > kMaxGroupMembers)
        choice.refusal = "Больше 16 пиков в группе. Попробуйте разбить ее."_cp;
    return choice;
}

// first and last must come from a choice without refusal, since the member arrays end at index 16.
GroupModel InitialModel(const WorkState& state, int first, int last, bool tailToLeft) {
    GroupModel m;
    m.first = first;
    m.last = last;
    m.count = last - first + 1;
    m.tailToLeft = tailToLeft;
    const PeakTable& p = state.peaks;
    const int n = m.count;
    if (!tailToLeft) {
        // The front from start to apex is taken as 3.4 widths: start 100 and apex 134 give 34 * 5
        // / 17 = 10. The next members get 11 and 12.
        m.width1[1] = Limited<std::uint16_t>(
            Rnd((static_cast<double>(p[Ix(first)].apex) - p[Ix(first)].start) * 5 / 17));
        for (int k = 2; k <= n; ++k)
            m.width1[Ix(k)] = Limited<std::uint16_t>(Rnd(m.width1[Ix(k - 1)] * 1.1));
    } else {
        // With a left tail the last peak's right edge sets the width, and the others are filled
        // backwards by 1 / 1.1, so widths still grow with time.
        m.width1[Ix(n)] = Limited<std::uint16_t>(
            Rnd((static_cast<double>(p[Ix(last)].end) - p[Ix(last)].apex) * 5 / 17));
        for (int k = n - 1; k >= 1; --k)
            m.width1[Ix(k)] = Limited<std::uint16_t>(Rnd(m.width1[Ix(k + 1)] * 0.9090909090909091));
    }
    for (int k = 1; k <= n; ++k) {
        const PeakEntry& e = p[Ix(first + k - 1)];
        const auto i = Ix(k);
        m.time1[i] = Limited<std::int16_t>(e.apex);
        const int signal = e.apex <= kMaxPoints ? state.workSignal[Ix(e.apex)] : 0;
        m.height1[i] = Limited<std::int16_t>(Rnd(0.99 * signal));
        m.width2[i] = m.width1[i];
        m.height2[i] = Limited<std::int16_t>(Rnd(0.1 * m.height1[i]));
        const double side = tailToLeft ? -2.0 : 2.0;
        // The tail component sits two main widths from the apex: apex 134 and width 10 give 154 to
        // the right or 114 to the left.
        m.time2[i] = Limited<std::int16_t>(Rnd(m.time1[i] + side * m.width1[i]));
    }
    // Puts the first main component 16 of its widths behind the chromatogram. With pointCount
    // 5000, width 10 and time 134 the offset is 5026 and the centre index 5160, which leaves room
    // for the left wing and for moving the peak.
    m.modelOffset = state.pointCount + 16 * m.width1[1] - m.time1[1];
    return m;
}

std::array<SliderRange, kModelSliders> SliderRanges(const GroupModel& model, int member) {
    const auto i = Ix(member);
    const int t1 = model.time1[i], h1 = model.height1[i], w1 = model.width1[i];
    const int t2 = model.time2[i], h2 = model.height2[i], w2 = model.width2[i];
    // Negative heights turn a range around; every bound stays in its field.
    auto range = [](long long a, long long b, long long lo, long long hi, int position,
                    bool tickOfMaximum, int parts) {
        SliderRange r;
        // Height -100 gives the bounds -50 and -120, reordered to -120..-50; std::clamp of the
        // position below needs them in order.
        r.minimum = static_cast<int>(std::clamp(std::min(a, b), lo, hi));
        r.maximum = static_cast<int>(std::clamp(std::max(a, b), lo, hi));
        const int span = tickOfMaximum ? r.maximum : r.maximum - r.minimum;
        r.tick = parts > 1 ? span / parts : span;
        r.position = std::clamp(position, r.minimum, r.maximum);
        return r;
    };
    constexpr long long kLo = -32768, kHi = 32767, kWidthHi = 65535;
    // The entries follow the order of ModelSlider. Bounds come from the current values: width 10
    // gives 5..30, and after a change to 30 a new call gives 15..90.
    return {
        range(t1 - w1, t1 + w1, kLo, kHi, t1, false, 8),
        range(Rnd(0.5 * h1), Rnd(1.2 * h1), kLo, kHi, h1, false, 8),
        range(Rnd(0.5 * w1), Rnd(3.0 * w1), 0, kWidthHi, w1, false, 1),
        range(t2 - 9LL * w1, t2 + 3LL * w1, kLo, kHi, t2, false, 8),
        range(0, 10LL * h2, kLo, kHi, h2, true, 8),
        range(Rnd(0.5 * w2), Rnd(3.0 * w2), 0, kWidthHi, w2, false, 1),
    };
}

// Changes the model alone; the scratch area keeps the old curve until Synthesize runs. Draw over a
// curve on the canvas before that, since XOR removes it only with the same values.
void SetModelParameter(GroupModel& model, int member, ModelSlider slider, int value) {
    const auto i = Ix(member);
    switch (slider) {
        case ModelSlider::Time1:
            model.time1[i] = Limited<std::int16_t>(value);
            break;
        case ModelSlider::Height1:
            model.height1[i] = Limited<std::int16_t>(value);
            break;
        case ModelSlider::Width1:
            model.width1[i] = Limited<std::uint16_t>(value);
            break;
        case ModelSlider::Time2:
            model.time2[i] = Limited<std::int16_t>(value);
            break;
        case ModelSlider::Height2:
            model.height2[i] = Limited<std::int16_t>(value);
            break;
        case ModelSlider::Width2:
            model.width2[i] = Limited<std::uint16_t>(value);
            break;
    }
}

int ModelParameter(const GroupModel& model, int member, ModelSlider slider) {
    const auto i = Ix(member);
    switch (slider) {
        case ModelSlider::Time1:
            return model.time1[i];
        case ModelSlider::Height1:
            return model.height1[i];
        case ModelSlider::Width1:
            return model.width1[i];
        case ModelSlider::Time2:
            return model.time2[i];
        case ModelSlider::Height2:
            return model.height2[i];
        case ModelSlider::Width2:
            return model.width2[i];
    }
    return 0;
}

void MovePair(GroupModel& model, int step) {
    // Five members allow offsets 0 to 3, the last showing members 4 and 5. Below two members count
    // - 2 is negative, and the inner max keeps the clamp bounds in order.
    model.pairOffset = std::clamp(model.pairOffset + step, 0, std::max(0, model.count - 2));
}

bool Synthesize(WorkState& state, const GroupModel& model, Prompts& prompts) {
    ClearScratch(state);
    for (int m = 1; m <= model.count; ++m) {
        const auto i = Ix(m);
        // The first component that does not fit ends the synthesis; those added before it stay in
        // the scratch area.
        if (!AddComponent(state, model.modelOffset, model.time1[i], model.height1[i],
                          model.width1[i]) ||
            !AddComponent(state, model.modelOffset, model.time2[i], model.height2[i],
                          model.width2[i])) {
            prompts.Info("Уменьшите Тф."_cp);
            return false;
        }
    }
    return true;
}

void DrawModelCurve(const WorkState& state, const GroupModel& model, Canvas& canvas) {
    if (model.count < 1) return;
    canvas.SetPenColor(colors::kTeal);
    canvas.SetPenMode(PenMode::Xor);
    DrawThrough(state, model, canvas, state.peaks[Ix(model.first)].start,
                state.peaks[Ix(model.last)].end);
    canvas.SetPenMode(PenMode::Copy);
}

// Sums straight from height and width, so clamping or overlap in the scratch area does not change
// an area. Height 100 and width 10 give about 2507; width 0 gives the height itself.
double MemberArea(const GroupModel& model, int member) {
    const auto i = Ix(member);
    double area = 0;
    auto sum = [&](int height, int width, bool rounded) {
        const double v = Variance(width);
        for (long long d = -4LL * width; d <= 4LL * width; ++d) {
            const double value = height * std::exp(-0.5 * static_cast<double>(d * d) / v);
            area += rounded ? static_cast<double>(Rnd(value)) : value;
        }
    };
    sum(model.height1[i], model.width1[i], true);
    sum(model.height2[i], model.width2[i], false);
    return area;
}

void AcceptModel(WorkState& state, const GroupModel& model, Canvas* canvas) {
    for (int m = 1; m <= model.count; ++m) {
        const auto i = Ix(m);
        const int j = model.first + m - 1;
        // Emptied for each member so that its curve is drawn alone. A group curve still on the
        // canvas must be drawn over before AcceptModel is called.
        ClearScratch(state);
        state.peaks[Ix(j)].area = MemberArea(model, m);
        // The member's own curve in the scratch area, for the picture only.
        auto put = [&](int time, int height, int width) {
            const long long c = static_cast<long long>(time) + model.modelOffset;
            const double v = Variance(width);
            for (long long x = c - 4LL * width; x <= c + 4LL * width; ++x) {
                if (x <= state.pointCount || x > kScratchEnd) continue;
                const double d = static_cast<double>(x - c);
                const long long s =
                    state.workSignal[Ix(x)] + Rnd(height * std::exp(-0.5 * d * d / v));
                state.workSignal[Ix(x)] = Limited<std::int16_t>(s);
            }
        };
        put(model.time1[i], model.height1[i], model.width1[i]);
        put(model.time2[i], model.height2[i], model.width2[i]);
        if (canvas) {
            canvas->SetPenColor(m % 2 == 1 ? colors::kGray : colors::kGreen);
            canvas->SetPenMode(PenMode::Xor);
            const long long reach = 4LL * (model.width1[i] + model.width2[i]);
            DrawThrough(state, model, *canvas, model.time1[i] - reach, model.time1[i] + reach);
            canvas->SetPenMode(PenMode::Copy);
        }
    }
    // Covers the whole table, since rows outside the group keep their areas. It is set before the
    // concentrations and the file, so the table is written with the new values.
    double total = 0;
    for (int i = 1; i <= state.peaks.markCount; ++i) total += state.peaks[Ix(i)].area;
    state.peaks.totalArea = total;
    ComputeConcentrations(state);
    WriteTableFile(state);
}

}  // namespace ks
