#include "road/opening.h"

#include "core/files.h"

#include <algorithm>

#include "road/chromatogram_load.h"
#include "core/fields.h"
#include "core/help_contexts.h"
#include "core/numbers.h"
#include "marking/marking.h"
#include "road/pipeline.h"
#include "methods/passport.h"
#include "view/view_geometry.h"

namespace ks {
void TakeChosenFiles(WorkState& state, const std::vector<std::string>& chosen) {
    if (chosen.empty()) return;
    // Paths are kept whole: a program folder deep in the file system gives
    // chromatogram paths longer than the 80 characters of the file layouts,
    // and a cut path would name no file.
    state.batchList.assign(1, std::string());
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) state.batchList.push_back(*it);
    state.batchCount = static_cast<int>(std::min<std::size_t>(chosen.size(), 255));
    state.batchList.resize(static_cast<std::size_t>(state.batchCount) + 1);
    state.batchIndex = 1;
    state.currentFileName = state.batchList[1];
    const std::string series = SeriesFolderFromPath(state.currentFileName);
    if (!series.empty()) state.seriesFolder = series;
    state.chromatogramLoaded = true;
    state.secondFileLoaded = false;
    state.helpContext = help::kViewing;
}

void PrepareOpenedView(WorkState& state, ViewState::Area drawingArea) {
    state.chromatogramLoaded = true;
    state.passportChanged = false;
    LoadTemperatureProgram(state);

    state.durationSeconds =
        state.samplingFrequency > 0
            ? static_cast<int>(Rnd(state.pointCount * static_cast<double>(state.decimationWidth) /
                                   state.samplingFrequency))
            : 0;

    ViewReset(state, drawingArea);
    state.view.overlayCount = 0;  // an opened chromatogram is shown alone
    state.view.magnification = 1.0;
    state.viewMode = ViewMode::Viewing;
}

bool OpenSequence(WorkState& state, Prompts& prompts) {
    try {
        if (!ChromatogramLoad(state, prompts)) {
            // Refused as empty: nothing may process or rewrite that file.
            state.chromatogramLoaded = false;
            state.viewMode = ViewMode::NoChromatogram;
            return false;
        }
    } catch (...) {
        // The previous signal may still be in memory, but the current name
        // now points at the unreadable file: treat it as nothing loaded.
        state.chromatogramLoaded = false;
        state.viewMode = ViewMode::NoChromatogram;
        throw;
    }
    // The whole recording in the drawing area the window last laid out.
    PrepareOpenedView(state, state.view.drawingArea);

    state.markingLimitNote.clear();  // the marking of another file said it
    ProcessingPipeline(state, prompts);
    PassportAfterOpening(state);
    return true;
}

ViewOutcome ReleaseDrag(WorkState& state, Canvas& canvas, int x, int y, Prompts& prompts) {
    const ViewOutcome outcome = DragRelease(state, canvas, x, y);
    if (outcome != ViewOutcome::ReopenNeeded) return outcome;
    OpenSequence(state, prompts);
    return ViewOutcome::Reopened;
}

}  // namespace ks
