// The results databases: the current result (the chromatogram of "tabl.txt"),
// adding it to a theme by in-order matching of substances, marking rows for
// deletion, saving, and creating a theme from the current table. The window
// "Накопление данных по результатам анализов" and `ks600batch base-add` /
// `base-show` do all of it through these.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "results/theme_file.h"
#include "view/print_layout.h"

namespace ks {

// dd.mm.yyyy; the year formed from its last two digits (00..79 are
// 2000..2079, 80..99 are 1980..1999).
std::string ThemeDateText(int day, int month, int year);

// The number of a chromatogram named "SERIES\Hnnx.ext": from after the series
// name, "\" and "H", at most 12 characters, cut before the character that
// precedes the first "." (the channel letter), read as an integer. A name
// without "\" has no series part.
int ChromatogramNumber(std::string_view name);

struct CurrentResult {
    std::string name;     // "SERIES\file" from line 1 of "tabl.txt"
    std::string comment;  // the chromatogram's comment
    std::string date;     // its modification date, dd.mm.yyyy
    int number = 0;       // ChromatogramNumber(name)
};

// Line 1 of "tabl.txt" less "Хроматограмма ", the comment and the date of
// that chromatogram in the data folder. Throws IoError when "tabl.txt" or
// the chromatogram is missing.
CurrentResult ReadCurrentResult(const WorkState& state);

// The result line of the current result: the number in 5 characters, a
// blank, the date, " 12:00", then the values.
ThemeRow CurrentResultRow(const CurrentResult& result, std::vector<std::string> values);

// The table rows a theme of `kind` takes results from: "tabl.txt" after its
// 4 header lines (kind 0) or "arc.txt" after its 3 (kind 1). Throws IoError
// when the file is missing.
std::vector<std::string> ResultTableRows(const WorkState& state, int kind);

// Matching in order: each table row whose substance (columns 69 on) is the
// next theme substance gives that substance's value, its concentration
// (columns 55-64) in 8 characters with 3 decimals.
std::vector<std::string> MatchInOrder(const std::vector<std::string>& substances,
                                      const std::vector<std::string>& tableRows);

// "Совпадений" + matches (3) + " из" + substances (3) + " веществ".
std::string MatchText(std::size_t matches, std::size_t substances);

struct AddOutcome {
    std::string matchText;  // for the comment label
    bool added = false;
};

// "A": the current result appended to the theme when every theme substance
// matched; otherwise "Объект не по теме" and nothing is written. The match
// text goes to `showMatch` (the comment label) before any message.
AddOutcome AddCurrentResult(const WorkState& state, Prompts& prompts, std::string_view themeName,
                            const std::function<void(const std::string&)>& showMatch = {});

// The first grid cell of a row: its date, "DEL " before it while marked.
std::string RowDateCell(const ThemeRow& row);
// Marks a kept row or unmarks a marked one; returns +1 or -1 for the changed
// counter (0 for a row that does not exist).
int ToggleRowMark(std::vector<ThemeRow>& rows, std::size_t index);
int MarkedRowCount(const std::vector<ThemeRow>& rows);

// A row of the current table offered for a new theme: its substance and
// columns 57-64 (the concentration less its first two characters).
struct ThemeCandidate {
    std::string substance;
    std::string concentration;
    bool keep = true;
};
// The identified rows (substance not "?") of the table a theme of `kind`
// takes results from.
std::vector<ThemeCandidate> ThemeCandidates(const WorkState& state, int kind);
std::string CandidateNameCell(const ThemeCandidate& c);  // "DEL " before it while marked

enum class CreateOutcome { Created, Exists, TooManySubstances };

// The second "Далее": writes "<name>.db" with the kept candidates and the
// current result as its first row, the kind, time unit word and reserved
// number carried from `settings`, which then names the new theme. An
// existing theme is never overwritten ("Тема … уже имеется"); more than 16
// kept substances are refused. The caller writes "base.dat" in every case.
CreateOutcome CreateTheme(const WorkState& state, Prompts& prompts, DatabaseSettings& settings,
                          std::string_view name, int kind,
                          const std::vector<ThemeCandidate>& candidates);

// The picture beside the new-theme panel: diagonal lines whose colours
// change smoothly from line to line.
void DrawNewThemePattern(Canvas& canvas, int width, int height);

// The printed table: "Тема (объект наблюдения): " + theme + ".", then the
// heading row and every row, the first column 16 characters wide and each
// value column 8; kept rows black, marked rows red and without "DEL ". Font
// 10 above 150 dots per inch, else 8; as many pages as the rows need.
void PrintThemeTable(PageSink& pages, const Theme& theme, const std::string& themeName, int dpiX,
                     int dpiY, int pageHeight);

}  // namespace ks
