/*
 * Turns the chromatogram named in the current peak table into one result row, and stores that row
 * in an existing theme or makes it the first row of a new one. ReadCurrentResult supplies the
 * number, date and comment, while ResultTableRows supplies the peak rows that MatchInOrder or
 * ThemeCandidates reduce to substances and value texts. CurrentResultRow joins both halves, and
 * the theme file functions do the writing. Marking a row only flips its keep flag in memory; the
 * row leaves the file when the theme is next written. The drawing and printing functions work on a
 * canvas and touch no files.
 */
#include "results/results_base.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "quant/peak_row.h"
#include "quant/table_files.h"

namespace ks {

namespace {

constexpr std::string_view kDeletePrefix = "DEL ";

std::string TwoDigits(int v) {
    std::string s = IntText(v);
    return s.size() < 2 ? "0" + s : s;
}

// A date that cannot be had is an error rather than a blank text, so ReadCurrentResult fails
// before its callers write anything.
std::string FileDateText(const std::filesystem::path& file) {
    const auto date = FileDate(file);
    if (!date) throw IoError("Ошибка чтения"_cp, CpName(file));
    // The file clock has its own epoch, so the time is moved to the system clock before it becomes
    // a time_t. The calendar date is then taken in local time.
    const std::time_t tt =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(*date));
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &tt);
#else
    localtime_r(&tt, &tm);
#endif
    return ThemeDateText(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
}

}  // namespace

std::string ThemeDateText(int day, int month, int year) {
    // The remainder of a negative year is negative in C++; adding 100 and reducing again keeps yy
    // within 0..99. For example 2024 gives 24 and then 2024, while 1979 gives 79 and then 2079.
    const int yy = ((year % 100) + 100) % 100;
    const int full = yy < 80 ? 2000 + yy : 1900 + yy;
    return TwoDigits(day) + "." + TwoDigits(month) + "." + IntText(full);
}

int ChromatogramNumber(std::string_view name) {
    const std::size_t slash = name.find('\\');
    // Skips the backslash and the one character after it, or just the first character when there
    // is no backslash. For "S1\H12a.dat" the rest is "12a.dat" with its dot at 3, so the cut keeps
    // 2 characters, "12". The bounds check matters because substr throws when its start lies past
    // the end.
    const std::size_t from = slash == std::string_view::npos ? 1 : slash + 2;
    std::string_view rest = from < name.size() ? name.substr(from, 12) : std::string_view();
    const std::size_t dot = rest.find('.');
    if (dot != std::string_view::npos) rest = rest.substr(0, dot == 0 ? 0 : dot - 1);
    return static_cast<int>(ReadInt(rest));
}

CurrentResult ReadCurrentResult(const WorkState& state) {
    const std::vector<std::string> table = ReadLines(TableFilePath(state));
    CurrentResult r;
    // Column 15 follows the 14 characters of "Хроматограмма " with its blank. An empty table file
    // leaves the name empty.
    r.name = table.empty() ? std::string() : FieldFrom(table[0], 15);
    r.number = ChromatogramNumber(r.name);
    // The name is "SERIES\file" below the data folder.
    std::filesystem::path file = DataFolder(state);
    std::size_t at = 0;
    // The name is split at each backslash and joined part by part, so the path does not depend on
    // the backslash being a separator on the platform. The last part has no backslash after it and
    // runs to the end of the name.
    for (;;) {
        const std::size_t slash = r.name.find('\\', at);
        file = Join(file, r.name.substr(at, slash == std::string::npos ? slash : slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    r.date = FileDateText(file);
    r.comment = ReadComment(file);
    return r;
}

ThemeRow CurrentResultRow(const CurrentResult& result, std::vector<std::string> values) {
    ThemeRow row;
    // Five characters and a blank fill columns 1-6, so the date starts at column 7 and the values
    // at column 23, where ParseThemeRow looks for them.
    row.numberField = RightAlign(IntText(result.number), 5) + " ";
    row.date = result.date;
    row.timeField = std::string(kThemeTimeField);
    row.values = std::move(values);
    return row;
}

std::vector<std::string> ResultTableRows(const WorkState& state, int kind) {
    const bool series = kind == 1;
    const std::vector<std::string> lines =
        ReadLines(series ? SeriesArchivePath(state) : TableFilePath(state));
    const std::size_t skip = series ? 3 : 4;
    // A table with nothing after its header gives no rows; without this test the start iterator
    // could pass the end.
    if (lines.size() <= skip) return {};
    return {lines.begin() + static_cast<std::ptrdiff_t>(skip), lines.end()};
}

// values.size() is also the index of the substance awaited next, so a row either fills that place
// or is passed over. With substances A, B the rows B, A, B give two values, but the rows B, A give
// only one, because B came before A was found. The result is complete only when it is as long as
// the substance list.
std::vector<std::string> MatchInOrder(const std::vector<std::string>& substances,
                                      const std::vector<std::string>& tableRows) {
    std::vector<std::string> values;
    for (const std::string& row : tableRows) {
        // Stops before substances[values.size()] would be read past the end.
        if (values.size() >= substances.size()) break;
        if (FieldFrom(row, PeakRowColumns::substance) != substances[values.size()]) continue;
        values.push_back(FixedText(ReadReal(Field(row, 55, 10)), 8, 3));
    }
    return values;
}

std::string MatchText(std::size_t matches, std::size_t substances) {
    return "Совпадений"_cp + RightAlign(IntText(static_cast<long long>(matches)), 3) + " из"_cp +
           RightAlign(IntText(static_cast<long long>(substances)), 3) + " веществ"_cp;
}

AddOutcome AddCurrentResult(const WorkState& state, Prompts& prompts, std::string_view themeName,
                            const std::function<void(const std::string&)>& showMatch) {
    // Theme, current result and table are all read first, so a missing file throws before a match
    // text is shown or a line is added.
    const Theme theme = ReadTheme(state, themeName);
    const CurrentResult current = ReadCurrentResult(state);
    const std::vector<std::string> values =
        MatchInOrder(theme.substances, ResultTableRows(state, theme.kind));
    AddOutcome out;
    out.matchText = MatchText(values.size(), theme.substances.size());
    // Calling an empty std::function throws, and the parameter is empty by default.
    if (showMatch) showMatch(out.matchText);
    if (values.size() < theme.substances.size()) {
        prompts.Info("Объект не по теме"_cp);
        return out;
    }
    AppendThemeLine(state, themeName, ThemeRowLine(CurrentResultRow(current, values)));
    out.added = true;
    return out;
}

std::string RowDateCell(const ThemeRow& row) {
    return row.keep ? row.date : std::string(kDeletePrefix) + row.date;
}

int ToggleRowMark(std::vector<ThemeRow>& rows, std::size_t index) {
    if (index >= rows.size()) return 0;
    rows[index].keep = !rows[index].keep;
    return rows[index].keep ? -1 : 1;
}

int MarkedRowCount(const std::vector<ThemeRow>& rows) {
    int n = 0;
    for (const ThemeRow& r : rows) n += r.keep ? 0 : 1;
    return n;
}

std::vector<ThemeCandidate> ThemeCandidates(const WorkState& state, int kind) {
    std::vector<ThemeCandidate> out;
    for (const std::string& row : ResultTableRows(state, kind)) {
        const std::string substance = FieldFrom(row, PeakRowColumns::substance);
        if (substance == "?") continue;
        // Columns 57-64 are exactly one theme value wide, so the text can be stored without being
        // formatted again.
        out.push_back({substance, Field(row, 57, 8), true});
    }
    return out;
}

std::string CandidateNameCell(const ThemeCandidate& c) {
    return c.keep ? c.substance : std::string(kDeletePrefix) + c.substance;
}

CreateOutcome CreateTheme(const WorkState& state, Prompts& prompts, DatabaseSettings& settings,
                          std::string_view name, int kind,
                          const std::vector<ThemeCandidate>& candidates) {
    // The name is cut before the path is formed, so the existence test looks at the same file that
    // is written later.
    const std::string theme = Cut(name, kThemeNameLength);
    const std::filesystem::path path = ThemeFilePath(state, theme);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        prompts.Info("Тема "_cp + theme + " уже имеется"_cp);
        return CreateOutcome::Exists;
    }
    int kept = 0;
    for (const ThemeCandidate& c : candidates) kept += c.keep ? 1 : 0;
    if (kept > kMaxThemeSubstances) {
        prompts.Info("В теме может быть не более 16 веществ, отмечено "_cp + IntText(kept));
        return CreateOutcome::TooManySubstances;
    }
    const CurrentResult current = ReadCurrentResult(state);
    Theme created;
    created.kind = kind;
    created.timeUnit = settings.timeUnit;
    created.reserved = settings.reserved;
    std::vector<std::string> values;
    // Substance and value are added in the same pass, which keeps the value columns of the first
    // row in the order of the substance list.
    for (const ThemeCandidate& c : candidates) {
        if (!c.keep) continue;
        created.substances.push_back(c.substance);
        values.push_back(c.concentration);
    }
    created.rows.push_back(CurrentResultRow(current, std::move(values)));
    WriteTheme(state, theme, created);
    // The settings change only after the theme is written; if writing throws, they still name the
    // previous theme.
    settings.theme = theme;
    settings.kind = kind;
    return CreateOutcome::Created;
}

void DrawNewThemePattern(Canvas& canvas, int width, int height) {
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetPenWidth(1);
    // Each line runs down and to the left at 45 degrees, so k has to go past the width by the
    // height for the lines to reach the lower right corner.
    for (int k = 0; k < width + height; k += 3) {
        const auto wave = [k](int shift) {
            // The sine keeps the value within 1..255, which fits the byte. The shifts of 80 and
            // 160 put the three channels 2 and 4 radians apart, and the colours repeat about every
            // 251 steps of k.
            return static_cast<std::uint8_t>(128 + 127 * std::sin((k + shift) / 40.0));
        };
        canvas.SetPenColor(Color{wave(0), wave(80), wave(160)});
        canvas.MoveTo(k, 0);
        canvas.LineTo(k - height, height);
    }
}

void PrintThemeTable(PageSink& pages, const Theme& theme, const std::string& themeName, int dpiX,
                     int dpiY, int pageHeight) {
    Canvas* canvas = &pages.Page();
    const int fontSize = dpiX > 150 ? 10 : 8;
    const int left = PrinterPixels(dpiX, 15);
    const int top = PrinterPixels(dpiY, 15);
    // The font size in points becomes millimetres at 25.4/72, times 1.5 for line spacing: 8 points
    // give about 4.2 mm. The minimum of 1 keeps y moving down.
    const int lineHeight = std::max(1, PrinterPixels(dpiY, fontSize * 25.4 / 72 * 1.5));
    // Run again for each new page, so that its canvas gets the same font and brush; the text
    // colour is set per row in put.
    const auto start = [&] {
        canvas->SetFontSize(fontSize);
        canvas->SetFontRotation(0);
        canvas->SetBrushColor(colors::kWhite);
    };
    start();
    const int charWidth = std::max(1, canvas->TextWidth("0"));
    int y = top;
    const auto put = [&](const std::string& first, const std::vector<std::string>& cells,
                         Color color) {
        // The test y > top lets a row print at the top of a page even when the page is lower than
        // one line, instead of leaving that page blank first.
        if (y + lineHeight > pageHeight && y > top) {
            pages.NewPage();
            canvas = &pages.Page();
            start();
            y = top;
        }
        canvas->SetFontColor(color);
        canvas->TextOut(left, y, first);
        // Value column c starts at character 16 + 8c, so the first is at 16 and the second at 24,
        // measured in widths of "0".
        for (std::size_t c = 0; c < cells.size(); ++c)
            canvas->TextOut(left + charWidth * static_cast<int>(16 + 8 * c), y, cells[c]);
        y += lineHeight;
    };
    canvas->SetFontColor(colors::kBlack);
    canvas->TextOut(left, y, "Тема (объект наблюдения): "_cp + themeName + ".");
    y += 2 * lineHeight;
    put("", theme.substances, colors::kBlack);
    for (const ThemeRow& row : theme.rows)
        put(row.date, row.values, row.keep ? colors::kBlack : colors::kRed);
}

}  // namespace ks
