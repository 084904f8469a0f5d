// Chromatogram modelling ("Моделирование хроматограмм"): a table of
// asymmetric Gaussian peaks, its curve, the model files "*.mod", and the
// model written as a chromatogram file through the chromatogram codec. This
// module owns the layout of "*.mod", of the last model's name "modl.dat" and
// the reading of "rsv.dat" and "regim.dat".
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/chromatogram_file.h"
#include "core/work_state.h"
#include "view/canvas.h"

namespace ks {

inline constexpr int kMaxModelPeaks = 255;
inline constexpr int kModelSampleRate = 16;         // Hz
inline constexpr double kModelFullScale = 0.15625;  // V

// One row of the model table: t in minutes, W in seconds, A = right part /
// left part, H in mV.
struct ModelPeak {
    double time = 0, width = 0, asymmetry = 0, height = 0;
    bool operator==(const ModelPeak&) const = default;
    double Left() const { return width / (asymmetry + 1); }
    double Right() const { return width - Left(); }
};

struct ChromatogramModel {
    int length = 0;         // seconds
    int pointPeriod = 250;  // ms
    std::string text;       // carried unchanged, at most 80 characters
    double noise = 0;       // mV
    std::vector<ModelPeak> peaks;
};

// "*.mod": length, point period, the text, the noise, then four lines a peak
// (t x 60 / length, L / length, R / length, H), reals in the 23-character
// exponent form. Reading takes whole groups of four lines, at most 255
// peaks; unreadable numbers read as 0.
ChromatogramModel ParseModelLines(const std::vector<std::string>& lines);
std::vector<std::string> ModelFileLines(const ChromatogramModel& model);
// Throws IoError.
ChromatogramModel ReadModelFile(const std::filesystem::path& path);
void WriteModelFile(const std::filesystem::path& path, const ChromatogramModel& model);
// The name a save dialog's answer is written under: ".mod" appended when
// the name has no such ending.
std::string ModelFileName(const std::string& chosen);

// Samples per model point at 16 Hz (at least 1), the point period they give
// in ms, and the number of model points of the length.
int SamplesPerPoint(int pointPeriod);
int FittedPointPeriod(int pointPeriod);
int ModelPointCount(const ChromatogramModel& model);
// The period of the model made one that 16 Hz gives exactly.
void FitPointPeriod(ChromatogramModel& model);

// An amplitude in mV as ADC units at the model's scale.
double ModelUnits(double millivolts);

// The model curve: points 1 .. ModelPointCount (entry 0 unused), every
// addition limited to 16 bits and rounded.
std::vector<std::int16_t> ModelCurve(const ChromatogramModel& model);

// The five cells of row r (1-based) of the table view and their headings.
inline constexpr int kModelColumns = 5;
using ModelRow = std::array<std::string, kModelColumns>;
ModelRow ModelHeadings();
ModelRow ModelTableRow(const ChromatogramModel& model, int row);
// A row's four values from the cells (columns 1 .. 4); unreadable is 0.
ModelPeak ModelPeakOfCells(const ModelRow& cells);

// The first row with a zero value (1-based), 0 when every row is whole, and
// the message about it: "Исправьте строку N таблицы".
int FirstBadRow(const ChromatogramModel& model);
std::string BadRowMessage(int row);

// "Длина": the new length in seconds from minutes; t and W scale with it.
void ChangeLength(ChromatogramModel& model, double minutes);
// The length and the noise as the fields show them.
std::string LengthText(const ChromatogramModel& model);
std::string NoiseText(const ChromatogramModel& model);

// Removes the peak nearest in time (the first of equals); false with none.
bool DeleteNearestPeak(ChromatogramModel& model, double minutes);
// Inserts before the first peak with a later time, at the end otherwise;
// false when the table is full.
bool InsertModelPeak(ChromatogramModel& model, const ModelPeak& peak);
// The copy of row r inserted after it (the table view's "Вставить пик").
bool DuplicateModelRow(ChromatogramModel& model, int row);

// The curve view: the whole length over the plot's width, the zero line at
// zeroY, 0.78125 mV a pixel at magnification 1.
struct ModelPlot {
    int left = 0, top = 0, right = 0, bottom = 0;
    int zeroY = 0;
    double magnification = 1;  // 0.5 .. 256

    double MinutesAt(const ChromatogramModel& model, int x) const;
    // The peak of a rectangle drawn from (x0, y0) to (x1, y1), y1 kept
    // inside the plot.
    ModelPeak PeakOfRectangle(const ChromatogramModel& model, int x0, int y0, int x1, int y1) const;
};
// A plot inside a paint area of the given size, the zero line at `shift`
// pixels above the plot's bottom quarter.
ModelPlot ModelPlotFor(int width, int height, double magnification, int shift);
double DoubledMagnification(double m);  // at most 256
double HalvedMagnification(double m);   // at least 0.5

// The frame, the time ticks in minutes ("мин"), the zero line and the curve.
void DrawModelView(Canvas& canvas, const ModelPlot& plot, const ChromatogramModel& model,
                   const std::vector<std::int16_t>& curve);

// The settings of the writer: line 14 of "rsv.dat" the scale factor, line 18
// the series folder; "regim.dat" the header values. Throws IoError when a
// file is missing.
struct ModelSettings {
    double scaleFactor = 1;
    std::string seriesFolder;
    std::vector<std::string> regim;
};
ModelSettings ReadModelSettings(const WorkState& state);

// The entries of "DATA" without extension, folders included, as the folder
// lists them; and the folder as "Раздел" shows it ("!!!" after a name that
// is no folder there).
std::vector<std::string> SeriesFolderChoices(const WorkState& state);
std::string SeriesFolderShown(const WorkState& state, const std::string& name);

// The chromatogram of the model: header from "regim.dat" and the scale
// factor, n samples a model point with noise from the generator seeded with
// `seed`, the comment "Модель" and the point period as the final word.
ChromatogramRecord ModelChromatogram(const ChromatogramModel& model, const ModelSettings& settings,
                                     std::uint32_t seed);
// Writes it as the next "H<n>A.HRM" of DATA/<folder>; returns the file.
// Throws IoError (also when the folder is no folder of DATA).
std::filesystem::path WriteModelChromatogram(const WorkState& state, const ChromatogramModel& model,
                                             const ModelSettings& settings,
                                             const std::string& folder, std::uint32_t seed);

// "modl.dat" of the settings folder: the last model's file name. Empty when
// the file is missing.
std::filesystem::path LastModelPath(const WorkState& state);
std::string ReadLastModelName(const WorkState& state);
void WriteLastModelName(const WorkState& state, const std::string& name);

}  // namespace ks
