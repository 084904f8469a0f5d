// propose FILE.hrm [--cancel]: "Подобрать параметры" of the parameters window
// on a chromatogram: the question on standard error, the proposal on standard
// output (Tf;UpMin), and, unless --cancel answers it, Tf and Up min taken
// into "treat.dat" as the program keeps them at close.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/cp1251.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "core/work_state.h"
#include "marking/parameter_proposal.h"
#include "road/settings.h"

namespace ks::batch {

int CmdPropose(const Args& args) {
    const bool cancel = args.size() == 2 && args[1] == "--cancel";
    if (args.size() != 1 && !cancel) {
        std::fputs("usage: ks600batch propose FILE.hrm [--cancel]\n", stderr);
        return 2;
    }
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    StderrPrompts prompts(!cancel);
    try {
        if (!LoadForBatch(state, prompts, args[0])) return 1;
        const ParameterProposal proposal = ProposeParameters(state);
        if (!proposal.valid) {
            Say(ProposalRefusal());
            return 0;
        }
        const std::string out =
            "Tf;UpMin\n" + IntText(proposal.tf) + ';' + ExpText(proposal.upMin) + '\n';
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
            std::fflush(stdout) != 0) {
            std::fputs("propose: cannot write the output\n", stderr);
            return 1;
        }
        if (!prompts.Confirm(ProposalQuestion(state, proposal))) return 0;
        ApplyProposal(state, proposal);
        const std::vector<std::string> only = {"treat.dat"};
        WriteSettings(state, &only);
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
    return 0;
}

}  // namespace ks::batch
