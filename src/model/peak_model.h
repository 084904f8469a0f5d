// Peak modelling of an unresolved group ("Моделирование пиков"): each member
// is the sum of a main and a tail Gaussian, adjusted with sliders; the model
// is synthesized in the work signal's scratch area behind the chromatogram and
// on "ok" its areas replace the members' areas of the peak table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/prompts.h"
#include "core/work_state.h"
#include "view/canvas.h"

namespace ks {

constexpr int kMaxGroupMembers = 16;

// The six values of every member m = 1 .. n (entry 0 unused): times are
// work-signal points, heights raw signal units, widths Gaussian standard
// deviations in points.
struct GroupModel {
    int first = 0, last = 0;  // k, e: the group's first and last peak
    int count = 0;            // n = e - k + 1
    int pairOffset = 0;       // the pair shown: members offset + 1, offset + 2
    bool tailToLeft = false;
    int modelOffset = 0;  // model point p lives at workSignal[p + modelOffset]
    std::array<std::int16_t, kMaxGroupMembers + 1> time1{}, height1{}, time2{}, height2{};
    std::array<std::uint16_t, kMaxGroupMembers + 1> width1{}, width2{};
};

// The sliders of one panel, top to bottom.
enum class ModelSlider { Time1, Height1, Width1, Time2, Height2, Width2 };
inline constexpr int kModelSliders = 6;
// Their hints, UTF-8, in the panel's order.
inline constexpr const char* kModelSliderHints[kModelSliders] = {"Время 1", "Высота 1", "Ширина 1",
                                                                 "Время 2", "Высота 2", "Ширина 2"};

struct SliderRange {
    int minimum = 0, maximum = 0, tick = 0, position = 0;
    bool operator==(const SliderRange&) const = default;
};

// The asymmetry estimate: the mean of the positive K ass values of the
// table's rows; nullopt without any (the direction stays as it was),
// otherwise whether the peaks are drawn out to the left (mean not above 1).
std::optional<bool> TailToLeftOfTable(const PeakTable& peaks);

// The group of the click: k the 'B' peak whose start is nearest to the
// point (the first on a tie), e the first 'E' after it. A refusal carries
// its message (CP1251): more than 16 members, no group at all, a group
// without its last peak.
struct GroupChoice {
    int first = 0, last = 0;
    std::string refusal;
};
GroupChoice ChooseGroup(const PeakTable& peaks, long long clickPoint);

// The initial model of a chosen group and its modelOffset. Heights beyond
// the 16-bit range are limited to it.
GroupModel InitialModel(const WorkState& state, int first, int last, bool tailToLeft);

// The ranges of the six sliders of member m, as set at the group choice and
// when the pair moves; every value stays within its 16-bit field.
std::array<SliderRange, kModelSliders> SliderRanges(const GroupModel& model, int member);

// A slider's position becomes its parameter of member m.
void SetModelParameter(GroupModel& model, int member, ModelSlider slider, int value);
int ModelParameter(const GroupModel& model, int member, ModelSlider slider);

// Moves the shown pair: -1 left, +1 right, within 0 .. n - 2.
void MovePair(GroupModel& model, int step);

// Synthesis into the scratch area pointCount + 1 .. 32767 of the work
// signal. A component that would reach 32768 stops it with "Уменьшите Тф."
// (false). Indices of the real chromatogram are never written.
bool Synthesize(WorkState& state, const GroupModel& model, Prompts& prompts);

// The model curve over the group's columns, in XOR mode (teal), so that a
// second drawing removes it.
void DrawModelCurve(const WorkState& state, const GroupModel& model, Canvas& canvas);

// The area of member m as "ok" takes it: the rounded values of the main
// component and the exact values of the tail component, summed over their
// +- 4 widths.
double MemberArea(const GroupModel& model, int member);

// "ok": each member's area from its model (its curve drawn on the canvas in
// XOR mode, gray and green by turns, when a canvas is given), totalArea,
// the concentrations and "tabl.txt".
void AcceptModel(WorkState& state, const GroupModel& model, Canvas* canvas);

}  // namespace ks
