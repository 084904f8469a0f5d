// Placeholder until the signal command lands.
#include <cstdio>

#include "batch/commands.h"

namespace ks::batch {

int CmdSignal(const Args&) {
    std::fputs("signal: not available yet\n", stderr);
    return 2;
}

}  // namespace ks::batch
