// The peak table as it leaves the build: "tabl.txt" (the current table),
// "arc.txt" (the rows of a series), and the texts of the peak grid, the
// summary grid and the substance choice. This module owns the layouts of
// these two files; the archive of markings "pics" is marking/marking_archive.
#pragma once

#include <array>
#include <future>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

std::filesystem::path TableFilePath(const WorkState& state);      // program folder, "tabl.txt"
std::filesystem::path SeriesArchivePath(const WorkState& state);  // program folder, "arc.txt"

// Line 1 of "tabl.txt": "Хроматограмма " and the current file's real path,
// its parts separated by "\", from the first occurrence of the series
// folder's name on, at most 21 characters. When the name does not occur (no
// series folder), the file name alone is used.
std::string TableFileTitle(const WorkState& state);

// All lines of "tabl.txt": title, dashes, column header, dashes, one row per
// peak. Forms the S % replacements and, with the internal standard, the
// standard's factor first (both change the state).
std::vector<std::string> TableFileLines(WorkState& state);

// Rewrites "tabl.txt" (through "tablr.txt"); inside a series of the files
// module the write is queued (QueueWrite). Returns the file's new bytes.
std::shared_future<std::string> WriteTableFile(WorkState& state);

// "arc.txt": the first file of a series starts it with "tabl.txt" less its
// first line; every further one appends "tabl.txt" less its first 4 lines.
// A missing "arc.txt" is taken as empty. `table` is the table's bytes as
// WriteTableFile gave them; the write is queued as that one is.
void AppendSeriesArchive(const WorkState& state, bool firstOfSeries,
                         const std::shared_future<std::string>& table);

// Texts of the peak grid: row 0 the headings, then one row per peak, ten
// cells each; the caption and the label above it.
inline constexpr int kGridColumns = 10;
using GridRow = std::array<std::string, kGridColumns>;

struct GridModel {
    std::string caption;
    std::string label;
    bool summary = false;  // summary of a series: no "St", white cells
    std::vector<GridRow> rows;
};

// Columns of the peak grid that edits are read back from; those before
// kGridFirstEditable hold computed numbers the user may not overwrite.
inline constexpr int kGridAreaColumn = 5;  // S, mV.s
inline constexpr int kGridFirstEditable = 7;
inline constexpr int kGridConcentrationColumn = 7;  // C
inline constexpr int kGridSubstanceColumn = 8;      // Вещество
inline constexpr int kGridStatusColumn = 9;         // Статус

GridRow GridHeadings();

// "St": the rows of the peak grid (as shown, row 0 the headings) whose status
// cell the user has emptied, blanks alone counting as empty, in grid order.
// Row r shows peak r: only rows 1 .. markCount count.
std::vector<int> RowsForCalibration(const std::vector<GridRow>& grid, int markCount);

// The grid of the current table (after the build): N width 4, the blank C
// mark "    - ", status "Расчет". The label is the series folder, "\", the
// file name without extension, a blank and the file's time of day (HH:MM:SS).
GridModel PeakGrid(WorkState& state);

// The summary of a series from "arc.txt" (its first 3 lines skipped), cells
// cut by the file's columns; status "-" for an unidentified row. A missing
// "arc.txt" gives no rows.
GridModel SummaryTable(const WorkState& state);

// The items of the substance list: 64 items, the first empty, then the
// distinct names of "grad.dat" in order of first appearance (at most 63),
// the rest empty.
std::vector<std::string> SubstanceChoices(const WorkState& state);

}  // namespace ks
