// Placeholder until the marking command lands.
#include <cstdio>

#include "batch/commands.h"

namespace ks::batch {

int CmdMarks(const Args&) {
    std::fputs("marks: not available yet\n", stderr);
    return 2;
}

}  // namespace ks::batch
