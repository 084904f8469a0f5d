// The archive reader is not in place yet: both methods leave the marking as
// loaded, so the pipeline falls back to automatic detection for an empty one.
#include "marking/archive_marking.h"

namespace ks {

bool ArchiveMarking(WorkState&) {
    return false;
}

bool CombinedMarking(WorkState&, Prompts&) {
    return false;
}

}  // namespace ks
