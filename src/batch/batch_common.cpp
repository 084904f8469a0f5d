#include "batch/batch_common.h"

#include <cstdio>
#include <filesystem>

#include "road/chromatogram_load.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "road/opening.h"
#include "road/settings.h"

namespace ks::batch {

void Say(const std::string& text) {
    const std::string line = Utf8(text) + "\n";
    std::fputs(line.c_str(), stderr);
}

// A message comes after the writes of the steps before it, as the order of
// the steps has it: a queued write that fails is told first.
void StderrPrompts::Info(const std::string& text) {
    SettleQueuedWrites();
    Say(text);
}
void StderrPrompts::Warning(const std::string& text) {
    SettleQueuedWrites();
    Say(text);
}
bool StderrPrompts::Confirm(const std::string& text) {
    SettleQueuedWrites();
    Say(text);
    return answer_;
}

void StartWorkplace(WorkState& state) {
    std::error_code ec;
    state.programFolder = std::filesystem::current_path(ec);
    try {
        std::vector<std::string> refused;
        ReadSettings(state, nullptr, &refused);
        for (const auto& message : refused) Say(message);
    } catch (const IoError& e) {
        // An incomplete installation still lets a file be looked at.
        Say(e.what());
    }
    // Unlike the window, which starts with it off (the usage text says so).
    state.bindingOn = true;
}

bool LoadForBatch(WorkState& state, Prompts& prompts, const std::string& file) {
    StartWorkplace(state);
    try {
        state.currentFileName = ChosenFileName(file);
        state.seriesFolder = SeriesFolderFromPath(state.currentFileName);
        return ChromatogramLoad(state, prompts);
    } catch (const IoError& e) {
        Say(e.what());
        return false;
    }
}

}  // namespace ks::batch
