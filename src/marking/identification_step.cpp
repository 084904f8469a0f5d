// Identification is not in place yet: the substances stay as the extremum
// step left them ("?" on a fresh marking).
#include "marking/identification_step.h"

namespace ks {

void IdentificationStep(WorkState&, Prompts&) {}

}  // namespace ks
