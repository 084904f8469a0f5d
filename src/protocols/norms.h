// The two small tables the protocols read: the norms of the examined media
// "komp.dat" and the sample-sum mask "mask.dat", both in the program folder.
// This module owns their layouts and the edits of their windows.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_state.h"

namespace ks {

std::filesystem::path NormTablePath(const WorkState& state);      // "komp.dat"
std::filesystem::path SampleSumMaskPath(const WorkState& state);  // "mask.dat"

// The norm window's limits: 9 media columns and 127 substance rows. The
// files may hold more; the windows show these.
inline constexpr int kNormWindowMedia = 9;
inline constexpr int kNormWindowSubstances = 127;
inline constexpr std::size_t kNormNameLength = 24;   // characters 1-24
inline constexpr std::size_t kNormFieldLength = 10;  // one norm a medium
inline constexpr std::size_t kMediumLength = 16;     // what currentMedium keeps

struct NormRow {
    std::string name;                // characters 1-24 as read (blanks kept)
    std::vector<std::string> norms;  // one cell text per medium, as read
};

struct NormTable {
    std::vector<std::string> media;
    std::vector<NormRow> rows;
};

// The lines of "komp.dat" as the window reads them: the media up to the
// first line starting with "-", then one row per line after it, its norm
// fields cut by the columns (a field past the line's end is empty).
NormTable ParseNormTable(const std::vector<std::string>& lines);
// The media, thirteen "-", one line per row: the name in 24 characters, then
// per medium the norm with 3 decimals in 10 characters, or 10 blanks when
// the cell is empty, not a number, or 0.
std::vector<std::string> NormTableLines(const NormTable& table);

// A missing "komp.dat" (no media) or "mask.dat" (32 blank lines) is created
// so that a fresh installation's windows open.
void EnsureProtocolTables(const WorkState& state);
// Read and write "komp.dat" (an unreadable file is an IoError).
NormTable LoadNormTable(const WorkState& state);
void SaveNormTable(const WorkState& state, const NormTable& table);

// The name a substance line of "komp.dat" gives its substance: characters
// 1-24 without the blanks on the right, the column the window shows.
std::string NormSubstanceName(std::string_view line);
// A medium line names the current medium when it equals it or when its
// first 16 characters do (currentMedium keeps 16).
bool IsCurrentMedium(std::string_view mediumLine, std::string_view currentMedium);

// The norm window's edits. Each returns whether it changed the table.
// "+" of the media: the typed name as the last medium, its cells empty.
bool AddMedium(NormTable& table, const std::string& name);
// "-" of the media: removes the named medium (a name that is not one deletes
// nothing) and gives the medium that becomes current: the one before it, or,
// when the first was deleted, the one now second (first when alone; empty
// when none is left).
bool DeleteMedium(NormTable& table, const std::string& name, std::string& newCurrent);
// "+" of the substances: a row named `name` inserted before row `at` (0-based
// over the substances); past the last substance it is appended.
void InsertSubstance(NormTable& table, std::size_t at, const std::string& name);
// "-" of the substances: the row removed; false when it holds no substance.
bool DeleteSubstance(NormTable& table, std::size_t at);
// The name the deletion asks about: the row's name up to its first blank.
std::string SubstanceQuestionName(std::string_view name);

// "mask.dat": line k for peak k, character j for ECj ("1" adds the peak).
inline constexpr int kMaskPeaks = 32;
inline constexpr int kSampleSums = 6;
using SampleSumMask = std::array<std::string, kMaskPeaks>;  // 6 characters each

// Missing lines and characters are blanks; longer lines are cut.
SampleSumMask ParseSampleSumMask(const std::vector<std::string>& lines);
SampleSumMask LoadSampleSumMask(const WorkState& state);
// 32 lines of 6 characters.
void SaveSampleSumMask(const WorkState& state, const SampleSumMask& mask);
// Peak k (from 1) adds to ECj (from 1).
bool AddsToSum(const SampleSumMask& mask, int peak, int sum);

}  // namespace ks
