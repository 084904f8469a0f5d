#include "view/overlay.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/decimation.h"
#include "core/files.h"
#include "core/io_error.h"

namespace ks {

namespace {

constexpr long long kSmallestFileWords = 100;  // as the loader's "Файл пустой"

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
    // The loader keeps the time window while the view is in overlay mode.
    const bool wasOverlayMode = state.view.overlayMode;
    state.view.overlayMode = true;
    try {
        LoadOptions options;
        options.asCurrent = false;
        loaded = ChromatogramLoad(state, prompts, options);
    } catch (...) {
        state = *before;
        throw;
    }
    state.view.overlayMode = wasOverlayMode;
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
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) throw IoError("не удалось открыть файл"_cp, path);
    in.seekg(0, std::ios::end);
    const auto bytes = static_cast<long long>(in.tellg());
    in.seekg(0, std::ios::beg);
    if (bytes < 0 || !in) throw IoError("ошибка чтения файла"_cp, path);
    if (bytes / 2 < kSmallestFileWords) return false;

    // The difference is built in a copy so that a read error part-way leaves
    // the signal whole.
    auto result = std::make_unique<std::array<std::int16_t, kMaxPoints + 1>>(signal);
    const int perBlock = kBlockWords / w;
    const int headerPoints = 20 / w;
    std::vector<char> raw(static_cast<std::size_t>(kBlockWords) * 2);
    std::array<std::int16_t, kBlockWords> block{};
    for (long long b = 0;; ++b) {
        // Stop once the first output index of the block passes the signal.
        if (b * perBlock + 1 - headerPoints > kMaxPoints) break;
        in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
        if (in.bad()) throw IoError("ошибка чтения файла"_cp, path);
        const int words = static_cast<int>(in.gcount() / 2);  // an odd last byte is no word
        if (words == 0) break;
        for (int k = 0; k < words; ++k) {
            const auto lo = static_cast<unsigned char>(raw[static_cast<std::size_t>(2 * k)]);
            const auto hi = static_cast<unsigned char>(raw[static_cast<std::size_t>(2 * k + 1)]);
            block[static_cast<std::size_t>(k)] =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
        }
        SubtractBlock(*result, w, static_cast<int>(b), block.data(), words);
        if (words < kBlockWords) break;
    }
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
