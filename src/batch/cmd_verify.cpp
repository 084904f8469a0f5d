// verify-x, verify-y: the verification windows' computation in the program
// folder (the current directory), from "tabl.txt" or "arc.txt": writes
// "poverka" and prints it. Reads no settings: the table file is all it needs.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/work_state.h"
#include "verify/verification.h"

namespace ks::batch {
namespace {

int Verify(const Args& args, const char* name, Verification (*verify)(const WorkState&, Prompts&)) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: ks600batch %s\n", name);
        return 2;
    }
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    StderrPrompts prompts;
    Verification v;
    try {
        std::error_code ec;
        state.programFolder = std::filesystem::current_path(ec);
        // "poverka" is written: another program on this folder is waited for.
        const FolderLock lock(state.programFolder);
        v = verify(state, prompts);
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
    std::string out;
    for (const std::string& line : v.protocol) out += Utf8(line) + '\n';
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the output\n", name);
        return 1;
    }
    return 0;
}

}  // namespace

int CmdVerifyX(const Args& args) {
    return Verify(args, "verify-x", VerifyMethodX);
}

int CmdVerifyY(const Args& args) {
    return Verify(args, "verify-y", VerifyMethodY);
}

}  // namespace ks::batch
