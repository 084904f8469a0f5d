// signal FILE.hrm: the work signal of a chromatogram as CSV on standard output.
#include <cstdio>
#include <memory>
#include <string>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/numbers.h"

namespace ks::batch {

int CmdSignal(const Args& args) {
    if (args.size() != 1) {
        std::fputs("usage: ks600batch signal FILE.hrm\n", stderr);
        return 2;
    }
    // The work state holds the whole signal; keep it off the stack.
    auto state = std::make_unique<WorkState>();
    StderrPrompts prompts;
    if (!LoadForBatch(*state, prompts, args[0])) return 1;

    const double w = state->decimationWidth, f = state->samplingFrequency;
    std::string out = "point;time_s;value;mV\n";
    for (int p = 1; p <= state->pointCount; ++p) {
        const int value = state->workSignal[static_cast<std::size_t>(p)];
        out += IntText(p);
        out += ';';
        out += FixedText(p * w / f, 0, 6);
        out += ';';
        out += IntText(value);
        out += ';';
        out += FixedText(Millivolts(*state, value), 0, 8);
        out += '\n';
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fputs("signal: cannot write the output\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace ks::batch
