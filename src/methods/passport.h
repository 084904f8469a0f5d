// The chromatogram passport: the analysis conditions of the current
// chromatogram's header as 17 rows of caption and value, the list files the
// conditions are chosen from, the passport text "pasp.txt", the model
// passport "paspo.txt", and saving a corrected passport as a new file next
// to the chromatogram. The window "Паспорт хроматограммы" only shows these
// rows and passes its edits on.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "methods/temperature_program.h"

namespace ks {

constexpr int kPassportRows = 17;
constexpr int kMaxListEntries = 64;  // entries a drop-down list shows
constexpr int kPassportCaptionWidth = 28;
constexpr int kDurationRow = 12;
constexpr int kCommentRow = 14;

// The list files of the settings folder.
enum class PassportList { Detector, Gas, Column, Temperature, Sm };
const char* ListFileName(PassportList list);

// The lines of a list file. Throws IoError when it is missing.
std::vector<std::string> ReadPassportList(const WorkState& state, PassportList list);
// Line `index` (from 1); index 0 or past the end gives an empty text.
std::string ListEntry(const std::vector<std::string>& lines, int index);

// Rows 0, 2, 3, 4, 11 are chosen from a list; the others are edited as text
// (row 16 is not edited).
bool IsPassportChoiceRow(int row);
bool IsPassportTextRow(int row);
PassportList ListOfRow(int row);  // only for choice rows

// Caption and value texts of the rows (CP1251).
struct Passport {
    std::array<std::string, kPassportRows> captions;
    std::array<std::string, kPassportRows> values;
};

// Recording duration in minutes: pointCount x decimationWidth / frequency / 60.
double DurationMinutes(const WorkState& state);

// The passport of the current chromatogram, as the window shows it. Reads
// "regn.txt" and the list files; throws IoError when one is missing.
Passport RefreshPassport(const WorkState& state);

// The entries of a choice row's list (at most 64), and what choosing entry k
// (from 1) does: the row shows the entry and the header index becomes k.
std::vector<std::string> PassportChoices(const WorkState& state, int row);
int PassportIndex(const WorkState& state, int row);
void ChoosePassportEntry(WorkState& state, Passport& passport, int row, int k);

// The 17 lines of "pasp.txt": caption padded to 28, then the value (row 1
// without leading spaces).
std::vector<std::string> PassportTextLines(const Passport& passport);

// Writes "pasp.txt" in the program folder for the current chromatogram and
// sets durationSeconds to the row 12 value x 60, rounded. Throws IoError.
void WritePassportText(WorkState& state);

// What every opening does with the passport: state.temperature from the
// "temp" line (a missing "temp" leaves no programme), and later "pasp.txt".
// A missing list file or "regn.txt" throws IoError before "pasp.txt" is
// touched: a blank passport would pass for this chromatogram's.
void LoadTemperatureProgram(WorkState& state);
void PassportAfterOpening(WorkState& state);

// "paspo.txt": the 12 lines of the model passport from the current header,
// and back. MakeModelPassport writes it; ApplyModelPassport reads it into
// the header values and sets the passport-changed flag. Both throw IoError.
std::vector<std::string> ModelPassportLines(const WorkState& state);
void ApplyModelPassportLines(WorkState& state, const std::vector<std::string>& lines);
void MakeModelPassport(const WorkState& state);
void ApplyModelPassport(WorkState& state);

// Saves the passport rows with the current header indexes as a new file
// "H<n+1>a.hrm" beside the current chromatogram, which stays unchanged.
// A smaller row 12 than the recording's duration cuts the recording. Returns
// the new file's path, or an empty path when nothing was saved (the analyst
// was told why). Throws IoError.
std::filesystem::path SavePassport(WorkState& state, Prompts& prompts, const Passport& passport);

// The question asked when the window is left with the passport changed.
std::string SavePassportQuestion();

}  // namespace ks
