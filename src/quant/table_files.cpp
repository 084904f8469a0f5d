#include "quant/table_files.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "quant/peak_row.h"
#include "quant/peak_table.h"
#include "quant/quantitation.h"

namespace ks {
namespace {

std::string FileNameOf(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The state the table's lines are formed from: the state itself when they
// are formed at once, else a copy of what the lines read (the peaks, the
// quantitation, the signal's scale and the file's name), made into the copy
// of a file before, whose lines are formed by then: no new memory, and not
// the signal, five sixths of a state.
std::shared_ptr<WorkState> CopyForLines(WorkState& state) {
    if (!QueueingWrites()) return std::shared_ptr<WorkState>(&state, [](WorkState*) {});
    static std::shared_ptr<WorkState> spare;  // the series' own thread only
    if (spare && spare.use_count() == 1) {
        // Its last user let it go on the other thread: see all it did.
        std::atomic_thread_fence(std::memory_order_acquire);
    } else {
        spare = std::make_shared<WorkState>();
    }
    WorkState& copy = *spare;
    copy.peaks = state.peaks;
    copy.params = state.params;
    copy.header = state.header;
    copy.samplingFrequency = state.samplingFrequency;
    copy.decimationWidth = state.decimationWidth;
    copy.currentFileName = state.currentFileName;
    copy.seriesFolder = state.seriesFolder;
    return spare;
}

std::string TableBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
}

}  // namespace

std::filesystem::path TableFilePath(const WorkState& state) {
    return state.programFolder / "tabl.txt";
}
std::filesystem::path SeriesArchivePath(const WorkState& state) {
    return state.programFolder / "arc.txt";
}

std::string TableFileTitle(const WorkState& state) {
    // The real path, wherever the file lies, written with "\" as the grid
    // label and the printed title write it.
    std::string path = state.currentFileName;
    std::replace(path.begin(), path.end(), '/', '\\');
    const std::size_t from =
        state.seriesFolder.empty() ? std::string::npos : path.find(state.seriesFolder);
    const std::string tail = from == std::string::npos ? FileNameOf(path) : path.substr(from);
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

std::shared_future<std::string> WriteTableFile(WorkState& state) {
    // What the lines change in the state is changed here; the lines
    // themselves are formed from a copy while the run goes on.
    PrepareAreaShares(state);
    if (state.params.quantMethod == QuantMethod::InternalStandard)
        ComputeInternalStandardFactor(state);
    std::shared_ptr<WorkState> copy = CopyForLines(state);
    // Table files are replaced through "tablr.txt" in the program folder.
    const std::filesystem::path target = TableFilePath(state);
    const std::filesystem::path scratch = state.programFolder / "tablr.txt";
    return QueueWrite(
        {target}, [copy = std::move(copy)] { return TableBytes(TableFileLines(*copy)); },
        [target, scratch](const std::string& bytes) {
            WriteViaScratch(target, scratch, bytes, std::nullopt, Durability::Regenerated);
        });
}

namespace {
// The rows of the table file after its first `skip` lines, each ended by
// CR LF. A file whose every line already ends so gives its bytes as they are.
std::string RowsAfter(const std::string& table, int skip) {
    std::size_t from = 0;
    for (int k = 0; k < skip && from < table.size(); ++k) {
        const std::size_t nl = table.find('\n', from);
        from = nl == std::string::npos ? table.size() : nl + 1;
    }
    const std::string_view rest = std::string_view(table).substr(from);
    bool crLf = rest.empty() || rest.back() == '\n';
    for (std::size_t nl = rest.find('\n'); crLf && nl != std::string_view::npos;
         nl = rest.find('\n', nl + 1))
        crLf = nl > 0 && rest[nl - 1] == '\r';
    if (crLf) return std::string(rest);
    const std::vector<std::string> lines = SplitLines(table);
    std::string rows;
    for (std::size_t k = static_cast<std::size_t>(skip); k < lines.size(); ++k)
        rows += lines[k] + "\r\n";
    return rows;
}

void ArchiveRows(const std::filesystem::path& archive, const std::filesystem::path& scratch,
                 bool firstOfSeries, const std::string& rows) {
    // The first file of a series begins the archive anew; each further one
    // adds its rows at the end, so that a series costs what its rows do.
    if (firstOfSeries)
        WriteViaScratch(archive, scratch, rows, std::nullopt, Durability::Regenerated);
    else
        AppendBytes(archive, rows, Durability::Regenerated);
}
}  // namespace

void AppendSeriesArchive(const WorkState& state, bool firstOfSeries,
                         const std::shared_future<std::string>& table) {
    // The rows come from the table's bytes as they are written, not read
    // back: the table's write may still be queued.
    const std::filesystem::path archive = SeriesArchivePath(state);
    const std::filesystem::path scratch = state.programFolder / "tablr.txt";
    QueueWrite(
        {archive}, [table, skip = firstOfSeries ? 1 : 4] { return RowsAfter(table.get(), skip); },
        [archive, scratch, firstOfSeries](const std::string& rows) {
            ArchiveRows(archive, scratch, firstOfSeries, rows);
        });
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
    g.label = state.seriesFolder + "\\" + name + " " + FileTimeOfDay(FsPath(state.currentFileName));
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

}  // namespace ks
