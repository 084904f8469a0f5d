#include "road/table_build.h"

#include <algorithm>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "core/hooks.h"
#include "core/numbers.h"
#include "marking/marking_archive.h"
#include "quant/peak_table.h"
#include "quant/quantitation.h"
#include "quant/table_files.h"
#include "road/chromatogram_load.h"
#include "road/opening.h"

namespace ks {
void PeakTableBuild(WorkState& state, Prompts& prompts) {
    if (state.viewMode == ViewMode::NoChromatogram || !state.chromatogramLoaded) return;
    Hooks& hooks = HooksOf(state);
    if (state.viewMode == ViewMode::MarkingCorrection || state.viewMode == ViewMode::GroupEditing) {
        state.viewMode = ViewMode::Viewing;
        hooks.MarkingEditLeft(state);
    }
    PeakTable& t = state.peaks;
    t.markCount = std::clamp(t.markCount, 0, kMaxPeaks);
    for (int i = 1; i <= t.markCount; ++i) {
        char& k = t[Ix(i)].kind;
        if (k != 'B' && k != 'E' && k != 'G') k = 'M';
    }
    // The working files of the file before are in place before this one's
    // are touched (in a series they may still be queued).
    SettleQueuedWrites();
    SaveMarking(state);
    StoreMarkingArchive(state);

    state.viewMode = ViewMode::TableBuilt;
    hooks.TableBuildStarted(state);
    hooks.SavePicture(state);

    SubtractBaseline(state);
    const bool anyClipped = std::any_of(t.entries.begin() + 1, t.entries.begin() + 1 + t.markCount,
                                        [](const PeakEntry& e) { return e.clipped; });
    if (anyClipped && prompts.Confirm("Достраивать зашкаленные пики ?"_cp))
        ReconstructOffScalePeaks(state);
    ComputeAreas(state);
    ComputeConcentrations(state);

    if (state.params.quantMethod == QuantMethod::InternalStandard) {
        std::string comment = ReadComment(FsPath(state.currentFileName));
        const std::size_t cut = comment.find(" Cst=");
        if (cut != std::string::npos) comment.erase(cut);
        comment += " Cst=" + FixedText(state.params.standardA, 7, 3) + "/" +
                   FixedText(state.params.standardB, 7, 3);
        SaveComment(state, comment);
    }

    const std::shared_future<std::string> table = WriteTableFile(state);
    // The table holds only the peaks detection had room for: say so again
    // with the table it shows.
    if (!state.markingLimitNote.empty()) prompts.Warning(state.markingLimitNote);

    const bool series = state.batchCount > 1;
    if (!series) {
        state.helpContext = help::kPeakTable;
        hooks.TableBuilt(state, false);
        return;
    }
    AppendSeriesArchive(state, state.batchIndex <= 1, table);
    // The next file of the series; one refused as empty is passed over.
    while (state.batchIndex < state.batchCount &&
           Ix(state.batchIndex + 1) < state.batchList.size()) {
        ++state.batchIndex;
        state.currentFileName = state.batchList[Ix(state.batchIndex)];
        if (OpenSequence(state, prompts)) return;
    }
    // The series ends: the last file stays current as if opened alone.
    const std::string last = state.currentFileName;
    state.batchList.assign({std::string(), last});
    state.batchCount = 1;
    state.batchIndex = 1;
    state.helpContext = help::kSummaryTable;
    hooks.TableBuilt(state, true);
}

void ApplyChosenSubstance(WorkState& state, Prompts& prompts, int row, const std::string& name) {
    if (row < 1 || row > std::clamp(state.peaks.markCount, 0, kMaxPeaks)) return;
    // The empty first item of the list leaves the row unidentified rather
    // than giving it a name no reader could tell from a missing one.
    state.peaks[Ix(row)].substance = name.empty() ? std::string("?") : Cut(name, 32);
    PeakTableBuild(state, prompts);
    HooksOf(state).RedrawView(state);
}

}  // namespace ks
