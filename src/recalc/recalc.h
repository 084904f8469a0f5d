// Recalculations of the current peak table "tabl.txt": averaging of the
// repeated analyses of "arc.txt", normalisation, the scaling C'=a*C/b and the
// reduction to normal conditions, with the two panels' files "mod.dat" and
// "klimat.dat". Every rewrite goes through "tablr.txt"; the table files'
// columns are those of quant/peak_row.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/prompts.h"
#include "core/work_state.h"
#include "quant/table_files.h"

namespace ks {

// "Усреднение": "tabl.txt" becomes the mean of the analyses of "arc.txt".
// Bad data is refused with "Некорректные данные: " and the reason, leaving
// "tablr.txt" with the new header only and "tabl.txt" as it was. Returns
// true when "tabl.txt" was replaced. The help context becomes 20 either way.
bool AverageTable(WorkState& state, Prompts& prompts);

// "Нормализация": the C column becomes each row's share of the sum, in per
// cent. A sum of 0 is refused with a message, "tabl.txt" untouched. Returns
// true when "tabl.txt" was replaced; the help context becomes 21.
bool NormalizeTable(WorkState& state, Prompts& prompts);

// What ShowRecalculatedTable puts into the grid from "tabl.txt": the
// caption, no label, the file's columns, the substance alone and the status.
// Texts are CP1251.
GridModel RecalculatedGrid(const WorkState& state, const std::string& caption,
                           const std::string& concentrationHeading);
// The grid after averaging ("Усредненная таблица пиков", "C, 1/ml") and after
// normalisation ("Нормализованная таблица пиков", "C, %").
GridModel AveragedGrid(const WorkState& state);
GridModel NormalisedGrid(const WorkState& state);

// The two panels over the view and their files in the settings folder.
enum class Rescale {
    Modification,      // "C'=a*C/b", "mod.dat": a, b
    NormalConditions,  // "Нормальные условия", "klimat.dat": N (kPa), t (°C)
};

struct PanelValues {
    double first = 0;   // a, or the pressure N
    double second = 0;  // b, or the temperature t
    friend bool operator==(const PanelValues&, const PanelValues&) = default;
};

std::filesystem::path PanelFilePath(const WorkState& state, Rescale kind);
// Two lines, read as any number (missing lines and other texts give 0).
// A missing file is an IoError.
PanelValues ReadPanelFile(const WorkState& state, Rescale kind);
// Two lines in the exponent form of 23 characters.
void WritePanelFile(const WorkState& state, Rescale kind, PanelValues values);

// A value as the panel shows it in its input: 8 characters, 3 decimals.
std::string PanelText(double value);
// The inputs' texts as the panel takes them: any number text, otherwise 0;
// a divisor (b, or N) of exactly 0 becomes 0.001.
PanelValues TakePanelInputs(Rescale kind, std::string_view first, std::string_view second);

// C' of the panel's rule; C is 0 for a text that is not a number.
double Rescaled(Rescale kind, PanelValues values, double c);

// "Отмена": the values go to the panel's file.
void PanelCancel(const WorkState& state, Rescale kind, PanelValues values);
// "Пересчет": the values go to the panel's file, then "tabl.txt" is
// rescaled in place. A missing "tabl.txt" is an IoError and nothing is
// written. The help context becomes 29 or 31.
void PanelRecalculate(WorkState& state, Rescale kind, PanelValues values);

// The grid after "Пересчет", updated in place from its own cells: the
// caption, the concentration heading, each data row's C' and status.
std::string RescaledCaption(Rescale kind, PanelValues values);
std::string RescaledHeading(Rescale kind);
void RescaleGrid(GridModel& grid, Rescale kind, PanelValues values);

// "Таблица TXT": "tabl.txt" copied line by line to the documents folder;
// returns the copy's path. A missing table is an IoError.
std::filesystem::path CopyTableDocument(const WorkState& state);

}  // namespace ks
