#include "view/overlay.h"

#include <algorithm>
#include <memory>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/decimation.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "methods/methods.h"

namespace ks {

namespace {

// The chosen file names the current chromatogram while a command runs; the
// series folder follows it when the path names one.
void TakeSecondFile(WorkState& state, const std::string& path) {
    state.currentFileName = path;
    const std::string series = SeriesFolderFromPath(path);
    if (!series.empty()) state.seriesFolder = series;
}

std::optional<std::string> ChooseSecondFile(WorkState& state, Prompts& prompts) {
    if (state.viewMode != ViewMode::Viewing) return std::nullopt;
    auto chosen = prompts.ChooseFile(SecondFileTitle(), SecondFileMask(), SecondFileFolder(state));
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen;
}

}  // namespace

std::string SecondFileTitle() {
    return "Загрузка хроматограмы для наложения"_cp;
}

std::string SecondFileMask() {
    return "*.hrm";
}

std::string SecondFileFolder(const WorkState& state) {
    return CpName(Join(DataFolder(state), state.seriesFolder));
}

bool OverlayCommand(WorkState& state, Prompts& prompts, Canvas& canvas) {
    const auto chosen = ChooseSecondFile(state, prompts);
    if (!chosen) return false;
    OverlayFile(state, prompts, canvas, *chosen);
    return true;
}

bool OverlayFile(WorkState& state, Prompts& prompts, Canvas& canvas, const std::string& path) {
    // The loader may have replaced part of the state when a read fails
    // half-way; a failed command must leave the chromatogram as it was.
    const auto before = std::make_unique<WorkState>(state);
    const std::string name = state.currentFileName;
    const std::string series = state.seriesFolder;

    state.view.overlayCount = (state.view.overlayCount + 1) & 0xFF;  // a byte
    state.secondFileLoaded = true;
    TakeSecondFile(state, path);
    bool loaded = false;
    try {
        // A second file takes no channel method; the parameters and the
        // passport still follow the file read.
        loaded = ReadChromatogram(state, prompts, /*keepTimeWindow=*/true);
        if (loaded) {
            RefreshParameters(state);
            HooksOf(state).PassportRefreshed(state);
        }
    } catch (...) {
        state = *before;
        throw;
    }
    if (!loaded) {
        // The signal on the screen is still the earlier file's: its name
        // must stay current, or the next save would write this marking into
        // the refused file.
        state.currentFileName = name;
        state.seriesFolder = series;
    }
    DrawCurveLayer(state, canvas);
    return loaded;
}

std::optional<RulerReadout> SubtractionCommand(WorkState& state, Prompts& prompts, Canvas& canvas) {
    const auto chosen = ChooseSecondFile(state, prompts);
    if (!chosen) return std::nullopt;
    return SubtractFile(state, prompts, canvas, *chosen);
}

bool SubtractChromatogram(std::array<std::int16_t, kMaxPoints + 1>& signal, int w,
                          const std::string& path) {
    w = std::clamp(w, 1, 255);
    ChromatogramReader file(FsPath(path));
    if (file.Size() < kSmallestChromatogramWords) return false;

    // The difference is built in a copy so that a read error part-way leaves
    // the signal whole.
    auto result = std::make_unique<std::array<std::int16_t, kMaxPoints + 1>>(signal);
    // Blocks whose first output index passes the signal are not read.
    const long long blocks = (kMaxPoints - 1 + kHeaderWords / w) / (kBlockWords / w) + 1;
    file.Blocks(blocks, [&](long long b, const std::int16_t* block, int words) {
        SubtractBlock(*result, w, static_cast<int>(b), block, words);
        return true;
    });
    signal = *result;
    return true;
}

std::optional<RulerReadout> SubtractFile(WorkState& state, Prompts& prompts, Canvas& canvas,
                                         const std::string& path) {
    if (!SubtractChromatogram(state.workSignal, state.decimationWidth, path)) {
        prompts.Info("Файл пустой"_cp);
        return std::nullopt;
    }
    state.secondFileLoaded = true;
    // The difference curve is labelled with the subtracted file's name; the
    // current chromatogram stays the first file.
    const std::string name = state.currentFileName;
    const std::string series = state.seriesFolder;
    TakeSecondFile(state, path);
    RedrawLayers(state, canvas);
    // The layers cleared the old ruler line: drawing it again keeps the next
    // ruler move, which erases by drawing in XOR, from leaving a stray line.
    DrawRuler(canvas, state);
    state.currentFileName = name;
    state.seriesFolder = series;
    return RulerReadoutOf(state);
}

}  // namespace ks
