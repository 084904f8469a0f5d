// average, normalize, modify A B [--cancel], normal N T [--cancel]: the
// recalculations of the current table "tabl.txt" of the program folder, as
// the menu commands and the two panels of the window do them.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/work_state.h"
#include "recalc/recalc.h"

namespace ks::batch {
namespace {

// Runs `body` on the program folder, held while it writes; an I/O error is
// said and gives status 1.
template <class Body>
int InProgramFolder(Body body) {
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    std::error_code ec;
    state.programFolder = std::filesystem::current_path(ec);
    try {
        const FolderLock lock(state.programFolder);
        body(state);
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
    return 0;
}

// The panel opened, its two inputs typed ("=" leaves an input as the panel
// showed it) and one of its buttons pressed.
int RunPanel(Rescale kind, const Args& args, const char* usage) {
    const bool cancel = args.size() == 3 && args[2] == "--cancel";
    if (args.size() != 2 && !cancel) {
        std::fputs(usage, stderr);
        return 2;
    }
    return InProgramFolder([&](WorkState& state) {
        const PanelValues shown = ReadPanelFile(state, kind);
        const std::string first = args[0] == "=" ? PanelText(shown.first) : args[0];
        const std::string second = args[1] == "=" ? PanelText(shown.second) : args[1];
        const PanelValues taken = TakePanelInputs(kind, first, second);
        if (cancel)
            PanelCancel(state, kind, taken);
        else
            PanelRecalculate(state, kind, taken);
    });
}

}  // namespace

int CmdAverage(const Args& args) {
    if (!args.empty()) {
        std::fputs("usage: ks600batch average\n", stderr);
        return 2;
    }
    StderrPrompts prompts;
    return InProgramFolder([&](WorkState& state) { AverageTable(state, prompts); });
}

int CmdNormalize(const Args& args) {
    if (!args.empty()) {
        std::fputs("usage: ks600batch normalize\n", stderr);
        return 2;
    }
    StderrPrompts prompts;
    return InProgramFolder([&](WorkState& state) { NormalizeTable(state, prompts); });
}

int CmdModify(const Args& args) {
    return RunPanel(Rescale::Modification, args, "usage: ks600batch modify A B [--cancel]\n");
}

int CmdNormal(const Args& args) {
    return RunPanel(Rescale::NormalConditions, args, "usage: ks600batch normal N T [--cancel]\n");
}

}  // namespace ks::batch
