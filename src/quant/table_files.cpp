#include "quant/table_files.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/numbers.h"
#include "quant/peak_row.h"
#include "quant/peak_table.h"
#include "quant/quantitation.h"

namespace ks {
namespace {

std::size_t Ix(int i) {
    return static_cast<std::size_t>(i);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string TableBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Table files are replaced through "tablr.txt" in the program folder.
void WriteTableLines(const WorkState& state, const std::filesystem::path& target,
                     const std::vector<std::string>& lines) {
    WriteViaScratch(target, state.programFolder / "tablr.txt", TableBytes(lines));
}

std::string TimeOfDay(const std::filesystem::path& file) {
    const auto date = FileDate(file);
    if (!date) return {};
    const auto sys = std::chrono::file_clock::to_sys(*date);
    const std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &tt);
#else
    localtime_r(&tt, &tm);
#endif
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

}  // namespace

std::filesystem::path TableFilePath(const WorkState& state) {
    return state.programFolder / "tabl.txt";
}
std::filesystem::path SeriesArchivePath(const WorkState& state) {
    return state.programFolder / "arc.txt";
}
std::filesystem::path MarkingArchivePath(const WorkState& state) {
    return SettingsFolder(state) / "pics";
}

std::string TableFileTitle(const WorkState& state) {
    const std::string name = FileNameOf(state.currentFileName);
    const std::string full = CpName(state.programFolder) + kPathSeparator + "DATA" +
                             kPathSeparator + state.seriesFolder + kPathSeparator + name;
    const std::size_t from =
        state.seriesFolder.empty() ? std::string::npos : full.find(state.seriesFolder);
    const std::string tail = from == std::string::npos ? name : full.substr(from);
    return "Хроматограмма "_cp + Cut(tail, 21);
}

std::vector<std::string> TableFileLines(WorkState& state) {
    PrepareAreaShares(state);
    if (state.params.quantMethod == QuantMethod::InternalStandard)
        ComputeInternalStandardFactor(state);
    const std::string dashes(85, '-');
    std::vector<std::string> lines = {
        TableFileTitle(state), dashes,
        " N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество"_cp, dashes};
    const int n = std::clamp(state.peaks.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= n; ++i)
        lines.push_back(PeakRowLine(PeakRowOf(state, i, DisplayedConcentration(state, i))));
    return lines;
}

void WriteTableFile(WorkState& state) {
    WriteTableLines(state, TableFilePath(state), TableFileLines(state));
}

void AppendSeriesArchive(const WorkState& state, bool firstOfSeries) {
    const std::vector<std::string> table = ReadLines(TableFilePath(state));
    std::vector<std::string> lines;
    std::size_t skip = 1;
    if (!firstOfSeries) {
        lines = ReadLinesIfExists(SeriesArchivePath(state)).value_or(std::vector<std::string>{});
        skip = 4;
    }
    for (std::size_t k = skip; k < table.size(); ++k) lines.push_back(table[k]);
    WriteTableLines(state, SeriesArchivePath(state), lines);
}

std::string MarkingArchiveLine(const WorkState& state, int i) {
    const PeakTable& t = state.peaks;
    const double f = state.samplingFrequency;
    const double w = state.decimationWidth;
    auto hundredths = [&](int point) {
        return RightAlign(IntText(f > 0 ? Rnd(w * 100 * point / f) : 0), 8);
    };
    auto at = [&](int point) {
        return static_cast<int>(state.workSignal[Ix(std::clamp(point, 0, kMaxPoints))]);
    };
    const int apex = t.apex[Ix(i)];
    const int rise = std::max(at(apex) - at(t.start[Ix(i)]), at(apex) - at(t.end[Ix(i)]));
    return hundredths(t.start[Ix(i)]) + hundredths(apex) + hundredths(t.end[Ix(i)]) +
           t.kind[Ix(i)] + WideNumberText(rise * MillivoltsPerUnit(state), 9, 3);
}

void StoreMarkingArchive(WorkState& state) {
    const std::string header = BuildCalibrationHeader(state);
    const ConditionsKey key = ConditionsKeyOf(header);
    std::vector<std::string> lines = {header};
    const int n = std::clamp(state.peaks.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= n; ++i) lines.push_back(MarkingArchiveLine(state, i));

    const auto old =
        ReadLinesIfExists(MarkingArchivePath(state)).value_or(std::vector<std::string>{});
    bool leftOut = false;
    for (const auto& line : old) {
        if (!line.empty() && line[0] == '#')
            leftOut = line.size() >= key.size() && Cut(line, key.size()) == key;
        if (!leftOut) lines.push_back(line);
    }
    WriteViaScratch(MarkingArchivePath(state), SettingsFolder(state) / "z", TableBytes(lines));
}

MarkingArchivePeak ParseMarkingArchiveLine(std::string_view line) {
    MarkingArchivePeak p;
    p.startTime = ReadInt(Field(line, 1, 8));
    p.apexTime = ReadInt(Field(line, 9, 8));
    p.endTime = ReadInt(Field(line, 17, 8));
    if (line.size() >= 25 && line[24] != '\0') p.kind = line[24];
    p.height = ReadReal(Field(line, 26, 9));
    return p;
}

MarkingArchiveRecord ReadMarkingArchiveRecord(const WorkState& state) {
    MarkingArchiveRecord rec;
    const auto lines = ReadLinesIfExists(MarkingArchivePath(state));
    if (!lines) return rec;
    const ConditionsKey key = ConditionsKeyOf(BuildCalibrationHeader(state));
    std::size_t k = 0;
    while (k < lines->size() &&
           !((*lines)[k].size() >= key.size() && Cut((*lines)[k], key.size()) == key))
        ++k;
    if (k == lines->size()) return rec;
    rec.found = true;
    for (++k; k < lines->size(); ++k) {
        const std::string& line = (*lines)[k];
        if (!line.empty() && line[0] == '#') {
            rec.endedByHeader = true;
            break;
        }
        if (!line.empty()) rec.peaks.push_back(ParseMarkingArchiveLine(line));
    }
    return rec;
}

GridRow GridHeadings() {
    return {"N",      "t, min", "h, mV",   "b, s",        "K ass",
            "S,mV.s", "S, %",   "C, 1/ml", "Вещество"_cp, "Статус"_cp};
}

std::vector<int> RowsForCalibration(const std::vector<GridRow>& grid, int markCount) {
    std::vector<int> rows;
    const int last = std::min(static_cast<int>(grid.size()) - 1, markCount);
    for (int r = 1; r <= last; ++r)
        if (Trim(grid[static_cast<std::size_t>(r)][kGridStatusColumn]).empty()) rows.push_back(r);
    return rows;
}

GridModel PeakGrid(WorkState& state) {
    GridModel g;
    g.caption = "Таблица пиков хроматограммы"_cp;
    std::string name = FileNameOf(state.currentFileName);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    g.label = state.seriesFolder + "\\" + name + " " + TimeOfDay(FsPath(state.currentFileName));
    g.rows.push_back(GridHeadings());
    PrepareAreaShares(state);
    const int n = std::clamp(state.peaks.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= n; ++i) {
        const PeakRowTexts r = PeakRowOf(state, i, DisplayedConcentration(state, i), true);
        g.rows.push_back(
            {r.n, r.t, r.h, r.b, r.kAss, r.s, r.sPercent, r.c, r.substance, "Расчет"_cp});
    }
    return g;
}

GridModel SummaryTable(const WorkState& state) {
    GridModel g;
    g.caption = "Суммарная таблица пиков"_cp;
    g.summary = true;
    g.rows.push_back(GridHeadings());
    const auto lines =
        ReadLinesIfExists(SeriesArchivePath(state)).value_or(std::vector<std::string>{});
    for (std::size_t k = 3; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        const std::string substance = Field(l, 69, 32);
        g.rows.push_back({Field(l, 1, 3), Field(l, 4, 8), Field(l, 12, 10), Field(l, 22, 7),
                          Field(l, 29, 8), Field(l, 37, 10), Field(l, 47, 8), Field(l, 55, 10),
                          substance, Trim(substance) == "?" ? std::string("-") : "Расчет"_cp});
    }
    return g;
}

std::vector<std::string> SubstanceChoices(const WorkState& state) {
    std::vector<std::string> items(64);
    std::size_t next = 1;
    for (const auto& entry : ReadResponseTable(state).entries) {
        if (next >= items.size()) break;
        if (entry.substance.empty()) continue;
        if (std::find(items.begin() + 1, items.begin() + static_cast<long>(next),
                      entry.substance) != items.begin() + static_cast<long>(next))
            continue;
        items[next++] = entry.substance;
    }
    return items;
}

void ApplyChosenSubstance(WorkState& state, Prompts& prompts, int row, const std::string& name) {
    if (row < 1 || row > std::clamp(state.peaks.markCount, 0, kMaxPeaks)) return;
    // The empty first item of the list leaves the row unidentified rather
    // than giving it a name no reader could tell from a missing one.
    state.peaks.substance[Ix(row)] = name.empty() ? std::string("?") : Cut(name, 32);
    PeakTableBuild(state, prompts);
    HooksOf(state).RedrawView(state);
}

}  // namespace ks
