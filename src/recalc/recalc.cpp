/*
 * Reworks the concentrations of the finished table "tabl.txt" and builds the grids that show the
 * result. Averaging takes its rows from the series archive, while normalisation and the panel
 * rescalings start from the current table. Each of them finishes reading and calculating before
 * ReplaceTable rewrites the file, and the recalculated grids are then cut from that file by fixed
 * columns. RescaleGrid instead works on cells already in memory. Because results go back into the
 * same file, normalising or rescaling again starts from the numbers the previous run left there.
 */
#include "recalc/recalc.h"

#include <array>
#include <system_error>
#include <vector>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

// Bounds the peak number that indexes the sums in AverageTable; the refusal text there names the
// same limit.
constexpr int kMaxAveragedPeaks = 32;
constexpr std::size_t kNameLength = 32;

// Line n (from 0), or nothing where the file ends before: a header the file
// lacks is written empty, as a text read past its end gives.
std::string LineOr(const std::vector<std::string>& lines, std::size_t n) {
    return n < lines.size() ? lines[n] : std::string();
}

// For files the operation cannot do without: a missing one ends it with an IoError, whereas LineOr
// tolerates a file that is merely short.
std::vector<std::string> ReadExisting(const fs::path& path) {
    auto lines = ReadLinesIfExists(path);
    if (!lines) throw IoError("не найден файл"_cp, CpName(path));
    return *std::move(lines);
}

// Columns 55 to 64 hold C. The functions that rewrite C keep the first 54 characters, put in a
// text 10 wide and go on from column 65, so these numbers must change together.
double CField(std::string_view row) {
    return ReadReal(Field(row, 55, 10));
}

// The new "tabl.txt" through the scratch "tablr.txt". A scratch left by a
// refused averaging goes too: after a replacement no "tablr.txt" remains.
void ReplaceTable(const WorkState& state, const std::vector<std::string>& lines) {
    const fs::path table = TableFilePath(state);
    SafeWrite out(table, "tablr.txt");
    for (const std::string& line : lines) out.WriteLine(line);
    out.Commit();
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing, since the new table is already
    // committed by then.
    fs::remove(state.programFolder / "tablr.txt", ec);
}

// The seven sums of one peak number and its last name.
struct PeakSums {
    // AverageTable fills the values and AveragedRow prints them by index, so both must keep this
    // order.
    std::array<double, 7> v{};  // t, h, b, K ass, S, S %, C
    std::string name;
};

// The widths and blanks add up to the columns the readers cut: N ends at 3, t at 11, h at 21, b at
// 28, K ass at 36, S at 46, S % at 54, C at 64, and the name starts at 69. Changing one width
// shifts every later field. n is the number of analyses and must not be 0.
std::string AveragedRow(int k, const PeakSums& sums, int n) {
    std::array<double, 7> m{};
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = sums.v[i] / n;
    return RightAlign(IntText(k), 3) + FixedText(m[0], 8, 1) + " " + WideNumberText(m[1], 9, 3) +
           "  " + FixedText(m[2], 5, 1) + FixedText(m[3], 8, 1) + " " + WideNumberText(m[4], 9, 3) +
           WideNumberText(m[5], 8, 2) + " " + WideNumberText(m[6], 9, 3) + "    " + sums.name;
}

}  // namespace

// Sums the archive's rows by peak number and divides by the number of analyses. The archive has no
// separators between files, so a row numbered 1 marks the start of the next one. Three analyses of
// 4 peaks give total = 12, period = 4 and n = 3. Unsuitable data leaves "tabl.txt" as it was and
// returns false after a message; a missing file throws.
bool AverageTable(WorkState& state, Prompts& prompts) {
    state.helpContext = help::kAveraging;
    const fs::path arc = SeriesArchivePath(state);
    const fs::path table = TableFilePath(state);
    std::string title;
    // Only the title is wanted from the current table, so the callback stops the reading after one
    // line.
    if (!ForEachLine(table, [&](std::string_view line) {
            title = line;
            return false;
        }))
        throw IoError("не найден файл"_cp, CpName(table));

    std::vector<std::string> header = {title + " (усреднение)"_cp};
    std::array<PeakSums, kMaxAveragedPeaks + 1> sums{};
    int inBlock = 0, total = 0, period = 0;
    std::string reason;
    std::size_t index = 0;
    const bool found = ForEachLine(arc, [&](std::string_view line) {
        if (index++ < 3) {
            header.emplace_back(line);
            return true;
        }
        bool number = false;
        const long long n = ReadInt(Field(line, 1, 3), &number);
        if (number && n > kMaxAveragedPeaks) {
            reason = "много строк (>32)"_cp;
            return false;
        }
        // A row without a peak number of its own is left out.
        if (!number || n < 1) return true;
        // This must come before the row is counted, so that peak 1 belongs to the new block. The
        // last block is never closed here: inBlock still holds its size after the loop.
        if (n == 1 && inBlock > 0) {
            period = inBlock;
            inBlock = 0;
        }
        // The checks above leave n in 1 .. 32, which fits the array; element 0 stays unused.
        PeakSums& s = sums[static_cast<std::size_t>(n)];
        const double values[] = {ReadReal(Field(line, 4, 8)),
                                 ReadReal(Field(line, 12, 10)),
                                 ReadReal(Field(line, 22, 7)),
                                 ReadReal(Field(line, 29, 8)),
                                 ReadReal(Field(line, 37, 10)),
                                 ReadReal(Field(line, 47, 8)),
                                 CField(line)};
        for (std::size_t i = 0; i < s.v.size(); ++i) s.v[i] += values[i];
        s.name = Field(line, 69, kNameLength);
        ++inBlock;
        ++total;
        return true;
    });
    if (!found) throw IoError("не найден файл"_cp, CpName(arc));
    while (header.size() < 4) header.emplace_back();

    // True when no second block began, an archive without rows included. Testing this first also
    // protects the remainder below, since period is still 0 in that case.
    if (total == inBlock)
        reason = "однократный анализ"_cp;
    else if (total % period != 0)
        reason = "некратное число строк"_cp;
    if (!reason.empty()) {
        // The scratch keeps the header it had when the data was found bad.
        SafeWrite scratch(state.programFolder / "tablr.txt", "tablr.txt");
        for (const std::string& line : header) scratch.WriteLine(line);
        scratch.Commit();
        prompts.Info("Некорректные данные: "_cp + reason);
        return false;
    }
    // Exact, because a total that is not a multiple of period was refused above.
    const int n = total / period;
    std::vector<std::string> lines = header;
    for (int k = 1; k <= period; ++k)
        lines.push_back(AveragedRow(k, sums[static_cast<std::size_t>(k)], n));
    ReplaceTable(state, lines);
    return true;
}

// Replaces each C by its percentage of the sum of all C: 2, 3 and 5 become 20, 30 and 50. A zero
// sum would be the divisor, so it ends the call with a message and the file unchanged.
bool NormalizeTable(WorkState& state, Prompts& prompts) {
    state.helpContext = help::kNormalisation;
    const std::vector<std::string> old = ReadExisting(TableFilePath(state));
    double sum = 0;
    // Rows start at index 4, after the title, dashes, column heading and dashes.
    for (std::size_t k = 4; k < old.size(); ++k) sum += CField(old[k]);
    if (sum == 0) {
        prompts.Info("Нормализация невозможна: сумма концентраций равна 0"_cp);
        return false;
    }
    std::vector<std::string> lines = {
        LineOr(old, 0) + " (нормализация)"_cp, LineOr(old, 1),
        Cut(LineOr(old, 2), 54) + "      C, %" + Field(LineOr(old, 2), 65, 32), LineOr(old, 3)};
    for (std::size_t k = 4; k < old.size(); ++k)
        lines.push_back(Cut(old[k], 54) + FixedText(CField(old[k]) / sum * 100, 10, 3) +
                        Field(old[k], 65, 64));
    ReplaceTable(state, lines);
    return true;
}

// The column positions are those of the "tabl.txt" rows, so the grid shows the numbers as rounded
// in the file. Only the C heading differs between callers.
GridModel RecalculatedGrid(const WorkState& state, const std::string& caption,
                           const std::string& concentrationHeading) {
    const std::vector<std::string> lines = ReadExisting(TableFilePath(state));
    GridModel g;
    g.caption = caption;
    g.rows.push_back(GridHeadings());
    g.rows[0][kGridConcentrationColumn] = concentrationHeading;
    for (std::size_t k = 4; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        const std::string substance = Field(l, 69, kNameLength);
        g.rows.push_back({Field(l, 1, 3), Field(l, 4, 8), Field(l, 12, 10), Field(l, 22, 7),
                          Field(l, 29, 8), Field(l, 37, 10), Field(l, 47, 8), Field(l, 55, 10),
                          substance, Trim(substance) == "?" ? std::string("-") : "Расчет"_cp});
    }
    return g;
}

GridModel AveragedGrid(const WorkState& state) {
    return RecalculatedGrid(state, "Усредненная таблица пиков"_cp, "C, 1/ml");
}

GridModel NormalisedGrid(const WorkState& state) {
    return RecalculatedGrid(state, "Нормализованная таблица пиков"_cp, "C, %");
}

fs::path PanelFilePath(const WorkState& state, Rescale kind) {
    return SettingsFolder(state) / (kind == Rescale::Modification ? "mod.dat" : "klimat.dat");
}

PanelValues ReadPanelFile(const WorkState& state, Rescale kind) {
    // One value per line, first then second, as WritePanelFile stores them.
    const std::vector<std::string> lines = ReadExisting(PanelFilePath(state, kind));
    return {ReadReal(LineOr(lines, 0)), ReadReal(LineOr(lines, 1))};
}

void WritePanelFile(const WorkState& state, Rescale kind, PanelValues values) {
    WriteLines(PanelFilePath(state, kind), {ExpText(values.first), ExpText(values.second)});
}

std::string PanelText(double value) {
    return FixedText(value, 8, 3);
}

// Replaces a zero in the value that Rescaled divides by, which is the second for a modification
// and the first for normal conditions. The other value may be 0.
PanelValues TakePanelInputs(Rescale kind, std::string_view first, std::string_view second) {
    PanelValues v{ReadReal(first), ReadReal(second)};
    if (kind == Rescale::Modification && v.second == 0) v.second = 0.001;
    if (kind == Rescale::NormalConditions && v.first == 0) v.first = 0.001;
    return v;
}

// Modification with values 3 and 2 turns c = 4 into 6. For normal conditions, 101.3 and 0 leave c
// unchanged, a first value of 50.65 doubles it, and a second value of 27.3 multiplies it by 1.1.
// The divisor must not be 0; TakePanelInputs sees to that for typed input.
double Rescaled(Rescale kind, PanelValues values, double c) {
    if (kind == Rescale::Modification) return values.first * c / values.second;
    return c * (101.3 / values.first) * ((values.second + 273) / 273);
}

// Cancelling still stores the panel's values; the table is not touched.
void PanelCancel(const WorkState& state, Rescale kind, PanelValues values) {
    WritePanelFile(state, kind, values);
}

void PanelRecalculate(WorkState& state, Rescale kind, PanelValues values) {
    // Read before the panel file is written, so a missing table throws with the stored panel
    // values unchanged.
    const std::vector<std::string> old = ReadExisting(TableFilePath(state));
    WritePanelFile(state, kind, values);
    const bool modification = kind == Rescale::Modification;
    const std::string suffix = modification ? " (модификация "_cp + PanelText(values.first) +
                                                  "*C/" + PanelText(values.second) + ")"
                                            : " (нормальные условия)"_cp;
    // The modification text is 10 characters wide, so the old heading resumes at column 65; the
    // normal conditions text is 12 wide, so it resumes at 67.
    const std::string heading = LineOr(old, 2);
    std::vector<std::string> lines = {
        LineOr(old, 0) + suffix, LineOr(old, 1),
        modification ? Cut(heading, 54) + "      C   " + Field(heading, 65, 32)
                     : Cut(heading, 54) + "      C,1/мл"_cp + Field(heading, 67, 30),
        LineOr(old, 3)};
    for (std::size_t k = 4; k < old.size(); ++k)
        lines.push_back(Cut(old[k], 54) + FixedText(Rescaled(kind, values, CField(old[k])), 10, 3) +
                        Field(old[k], 65, 64));
    ReplaceTable(state, lines);
    // Set last, so the help context changes only once the new table has been written.
    state.helpContext = modification ? help::kModificationDone : help::kNormalConditionsDone;
}

std::string RescaledCaption(Rescale kind, PanelValues values) {
    if (kind == Rescale::Modification)
        return "Модификация таблицы"_cp + PanelText(values.first) + "*C/" +
               PanelText(values.second);
    return "Нормальные климатические условия"_cp;
}

std::string RescaledHeading(Rescale kind) {
    return kind == Rescale::Modification ? "Cмод"_cp : "C, 1/мл"_cp;
}

// Applies the formula of PanelRecalculate to the C texts in the grid without reading the file. The
// cells must still hold unscaled values, as a second call scales them again.
void RescaleGrid(GridModel& grid, Rescale kind, PanelValues values) {
    grid.caption = RescaledCaption(kind, values);
    grid.label.clear();
    grid.summary = false;
    // Row 0 must exist before its C heading is overwritten below.
    if (grid.rows.empty()) grid.rows.push_back(GridHeadings());
    grid.rows[0][kGridConcentrationColumn] = RescaledHeading(kind);
    for (std::size_t r = 1; r < grid.rows.size(); ++r) {
        GridRow& row = grid.rows[r];
        row[kGridConcentrationColumn] =
            FixedText(Rescaled(kind, values, ReadReal(row[kGridConcentrationColumn])), 10, 3);
        // Written for every row, so a status cell the user has emptied is filled again.
        row[kGridStatusColumn] =
            Trim(row[kGridSubstanceColumn]) == "?" ? std::string("-") : "Расчет"_cp;
    }
}

fs::path CopyTableDocument(const WorkState& state) {
    // Read in full first, so a missing table throws before the copy is opened.
    const std::vector<std::string> lines = ReadExisting(TableFilePath(state));
    const fs::path copy = state.documentsFolder / "tabl.txt";
    WriteLines(copy, lines);
    return copy;
}

}  // namespace ks
