// Processing parameters and method files "*.trp"; channel binding; the
// active calibration choice. The window "Параметры обработки" only displays
// what these operations compute and passes its edits on to them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// The 13 lines of a method file "*.trp" for the parameters (integers without
// leading spaces, reals in the exponent form of 23 characters). "treat.dat"
// holds the same lines with its own lines put in between.
std::vector<std::string> MethodLines(const ProcessingParameters& params);

// Takes the lines of a method file into the parameters, line by line; a
// shorter file leaves the values of its missing lines as they were. Peak
// numbers are kept in 1..255 (0 reads as 1). Returns the number of lines taken.
int ParseMethodLines(const std::vector<std::string>& lines, ProcessingParameters& params);

// The first coded line among method lines (position from 1) whose value lies
// outside its range, or 0: marking method 0..4, criterion, quantitative and
// area method 0..1, reference and standard peak 0..255 (0 reads as 1). A
// text that is not a number reads as 0 and passes.
int OutOfRangeMethodLine(const std::vector<std::string>& lines);

// The refusal of such a value: "Неверное значение в строке N файла FILE: TEXT".
IoError BadValueError(int fileLine, const std::string& file, const std::string& text);

// ---------------------------------------------------------------------------
// The parameter table: rows 0..11, caption and value texts (CP1251).

constexpr int kParameterRows = 12;
constexpr int kMethodNameRow = 11;
constexpr int kMethodNameLength = 12;  // method name, without extension
constexpr int kBoundNameLength = 12;   // bound method file, with ".trp"
constexpr int kCalibrationNameLength = 8;
constexpr int kSubstanceLength = 32;

struct ParameterRow {
    std::string caption;
    std::string value;
    bool shown = true;  // rows 5-6 and 8-9 depend on the criterion and method
};

// Caption and value of one row as the table shows them.
ParameterRow ParameterRowOf(const WorkState& state, int row);
std::array<ParameterRow, kParameterRows> ParameterTable(const WorkState& state);

// Rows edited in place (0, 1, 4, 5, 6, 8, 9) and rows with a drop-down list
// (2, 3, 7, 10).
bool IsTextRow(int row);
bool IsChoiceRow(int row);
// The item texts of a drop-down row (empty for other rows) and the position
// of the current value among them.
std::vector<std::string> ParameterItems(int row);
int ParameterItemIndex(const WorkState& state, int row);

// Takes a cell text over into its parameter (a text that is not a number
// gives 0). Any change sets the method name to "?". Other rows are ignored.
void SetParameterText(WorkState& state, int row, const std::string& text);
// Stores the chosen item of a drop-down row; the method name becomes "?".
void ChooseParameterItem(WorkState& state, int row, int index);

// ---------------------------------------------------------------------------
// Methods.

// Tf raised to rnd(1000 / f) when smaller (f = 16 Hz when nothing is loaded),
// then the windows are asked to refresh their grids.
void RefreshParameters(WorkState& state);

// The file of the current method: settings folder / (name + ".trp").
std::filesystem::path MethodFilePath(const WorkState& state);

// Reads the current method's file into the parameters, then refreshes.
// Throws IoError when the file is missing or short; values read before the
// failure stay.
void LoadMethod(WorkState& state);

// Writes the current parameters into the current method's file. An existing
// file is rewritten only after the analyst confirms; Cancel sets the method
// name to "?" and writes nothing. Throws IoError.
void SaveMethod(WorkState& state, Prompts& prompts);

// The invitation shown by "Записать методику" before the name is typed.
std::string SaveMethodInvitation();

// The name typed into the method row after "Записать методику": its first
// 12 characters become the method name and the method is saved. A name that
// cannot be a file name in the settings folder is refused with a warning and
// nothing is written. Returns true when SaveMethod ran.
bool SaveMethodAs(WorkState& state, Prompts& prompts, const std::string& typedName);

// The part of a path chosen in a file dialog that follows the last "SPACE"
// and separator (the file name alone when the path has no such part).
std::string NameAfterSettingsFolder(const std::string& chosenPath);

// A method chosen in the dialog "Методики обработки": its name (cut at the
// first ".") becomes the method name and the method is loaded.
void ChooseMethod(WorkState& state, const std::string& chosenPath);

// ---------------------------------------------------------------------------
// Channel binding and the active calibration.

// The channel of a chromatogram file name: 0..3 for the letter A..D (either
// case) just before the first "." of the name; -1 for any other.
int ChannelOf(const std::string& fileName);

// Binds the chosen method file (name with extension, at most 12 characters)
// to channel 0..3.
void BindChannel(WorkState& state, int channel, const std::string& chosenPath);

// The method bound to the channel of fileName, when binding is on: becomes
// the current method and is loaded when its file exists in the settings
// folder; otherwise nothing is loaded.
void ApplyChannelBinding(WorkState& state, const std::string& fileName);

// The calibration file chosen in "Файлы градуировок": its name up to the
// first "." (at most 8 characters) becomes the active calibration name.
void ChooseActiveCalibration(WorkState& state, const std::string& chosenPath);

}  // namespace ks
