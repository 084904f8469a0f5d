// The results databases' files: parts of the input, in order, are a theme
// file "t.db", "base.dat" and "tabl.txt" (a part the input lacks is a missing
// file): the theme read, saved back with a row marked, the settings read,
// the current table matched against the theme and a result added, and the
// trend graph of every column drawn and read off.
#include "fuzz_support.h"
#include "results/results_base.h"
#include "results/theme_file.h"
#include "results/trend.h"
#include "view/recording_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::Parts(fuzz::Bytes(data, size));
    ks::WorkState state;
    state.programFolder = fuzz::Folder();
    const fs::path space = fuzz::Folder() / "SPACE";
    fuzz::PutPart(parts, 0, space / "t.db");
    fuzz::PutPart(parts, 1, space / "base.dat");
    fuzz::PutPart(parts, 2, fuzz::Folder() / "tabl.txt");
    // The chromatogram a "tabl.txt" of the seeds names.
    static const bool once = [] {
        fuzz::Put(fuzz::Folder() / "DATA" / "S1" / "H1A.hrm", fuzz::DemoChromatogramBytes());
        return true;
    }();
    (void)once;
    ks::SilentPrompts prompts;
    try {
        ks::Theme theme = ks::ReadTheme(state, "t");
        for (const ks::ThemeRow& row : theme.rows) (void)ks::RowDateCell(row);
        ks::ToggleRowMark(theme.rows, 0);
        (void)ks::ThemeLines(theme);
        for (std::size_t c = 1; c <= theme.substances.size(); ++c) {
            const auto series = ks::TrendSeriesOf(theme, c);
            if (!series) continue;
            const auto scales =
                ks::ChooseTrendScales(ks::TrendArea(640, 400), ks::RangesOf(*series));
            if (!scales) continue;
            ks::RecordingCanvas canvas;
            ks::DrawTrendGraph(canvas, *series, *scales, ks::FitTrend(*series), 100, {},
                               ks::TrendArea(640, 400));
            for (int column : {0, 36, 300, 636})
                (void)ks::ReadoutAt(*series, *scales, ks::TimeUnitOf(theme.timeUnit), column);
            (void)ks::ZoomRanges(*scales, 40, 10, 200, 300);
        }
        (void)ks::MatchInOrder(theme.substances, ks::ResultTableRows(state, theme.kind));
    } catch (const ks::IoError&) {
    }
    try {
        (void)ks::ReadDatabaseSettings(state);
    } catch (const ks::IoError&) {
    }
    try {
        (void)ks::ThemeCandidates(state, 0);
        (void)ks::ReadCurrentResult(state);
        (void)ks::AddCurrentResult(state, prompts, "t");
    } catch (const ks::IoError&) {
    }
    return 0;
}
