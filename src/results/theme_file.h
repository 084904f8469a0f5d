// The results databases' files in the settings folder: "base.dat" (the
// current theme) and the theme files "<theme>.db" (a table of results, one
// line a result, one column a substance). This module owns both layouts;
// every theme file is read and written here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_state.h"

namespace ks {

inline constexpr int kMaxThemeSubstances = 16;
inline constexpr int kMaxThemeRows = 255;
inline constexpr int kThemeNameLength = 16;
inline constexpr std::size_t kThemeValueWidth = 8;
inline constexpr std::size_t kThemeValuesColumn = 23;  // the first value's column, from 1
// The line that ends the substance list; reading stops at any line whose
// first character is "-".
inline constexpr std::string_view kThemeSeparator = "-------------------";
// Columns 17-22 of a result line: the time is always the same.
inline constexpr std::string_view kThemeTimeField = " 12:00";

// "base.dat": the kind, name, time unit word and reserved number of the
// current theme. The reserved number is carried, never used.
struct DatabaseSettings {
    int kind = 0;  // 0 "Простой" (tabl.txt), 1 "Сложный" (arc.txt)
    std::string theme;
    std::string timeUnit = "days";
    double reserved = 0;
};

std::filesystem::path DatabaseSettingsPath(const WorkState& state);  // SPACE/base.dat
// SPACE/<theme>.db
std::filesystem::path ThemeFilePath(const WorkState& state, std::string_view theme);

// Throws IoError when "base.dat" is missing or unreadable; missing lines
// read as empty (numbers as 0).
DatabaseSettings ReadDatabaseSettings(const WorkState& state);
void WriteDatabaseSettings(const WorkState& state, const DatabaseSettings& settings);

// One stored result: the two 6-character fields as written, the date text
// (columns 7-16), one value text per substance (8 characters, shorter where
// the line ends early) and the keep flag, cleared while the row is marked for
// deletion.
struct ThemeRow {
    std::string numberField;  // columns 1-6
    std::string date;         // columns 7-16, dd.mm.yyyy
    std::string timeField;    // columns 17-22
    std::vector<std::string> values;
    bool keep = true;
};

struct Theme {
    int kind = 0;
    std::string timeUnit;
    double reserved = 0;
    std::vector<std::string> substances;  // at most kMaxThemeSubstances
    std::vector<ThemeRow> rows;           // at most kMaxThemeRows
    // Result lines past the 255 that are read: never shown, but written back
    // as they stand so that saving loses none of them.
    std::vector<std::string> unreadLines;
};

// A theme's lines read: the first three lines, the substances up to the
// separator (the first 16 of them), then the result lines.
Theme ParseTheme(const std::vector<std::string>& lines);
// The lines of a theme file: marked rows are dropped.
std::vector<std::string> ThemeLines(const Theme& theme);
// The result line of a row, as it is stored.
std::string ThemeRowLine(const ThemeRow& row);
// A result line cut into its fields for `substanceCount` substances.
ThemeRow ParseThemeRow(std::string_view line, std::size_t substanceCount);

// Throws IoError when the theme file is missing or unreadable.
Theme ReadTheme(const WorkState& state, std::string_view name);
// Rewrites the theme file (through the scratch "z" of the settings folder).
void WriteTheme(const WorkState& state, std::string_view name, const Theme& theme);
// Adds one result line at the end: the file's bytes as they are and the new
// line go to a scratch file that replaces the theme only when complete.
void AppendThemeLine(const WorkState& state, std::string_view name, std::string_view line);

}  // namespace ks
