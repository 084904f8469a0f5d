// marks FILE.hrm: the marking the processing pipeline gives a chromatogram,
// one line per peak, for comparison with a reference marking.
#include <cstdio>
#include <memory>
#include <string>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/cp1251.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "core/work_state.h"
#include "marking/marking.h"
#include "road/pipeline.h"

namespace ks::batch {

int CmdMarks(const Args& args) {
    if (args.size() != 1) {
        std::fputs("usage: ks600batch marks FILE.hrm\n", stderr);
        return 2;
    }
    // The work state holds the whole signal; keep it off the stack.
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    StderrPrompts prompts;
    try {
        if (!LoadForBatch(state, prompts, args[0])) return 1;
        ProcessingPipeline(state, prompts);
    } catch (const IoError& e) {
        std::fprintf(stderr, "%s\n", Utf8(e.what()).c_str());
        return 1;
    }
    std::string out = "N;start;end;kind;apex;extremum;startLevel;endLevel\n";
    const PeakTable& t = state.peaks;
    for (int i = 1; i <= t.markCount; ++i) {
        // A kind byte read from a damaged file may be anything; a 0 prints as nothing.
        const std::string kind = t[i].kind ? Utf8(std::string(1, t[i].kind)) : std::string();
        out += IntText(i) + ';' + IntText(t[i].start) + ';' + IntText(t[i].end) + ';' + kind + ';' +
               IntText(t[i].apex) + ';' + IntText(t[i].extremum) + ';' + IntText(t[i].startLevel) +
               ';' + IntText(t[i].endLevel) + '\n';
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fputs("marks: cannot write the output\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace ks::batch
