/*
 * Hands the pipeline's identification step straight on to IdentifySubstances, adding nothing.
 */
#include "marking/identification_step.h"

#include "quant/identification.h"

namespace ks {

void IdentificationStep(WorkState& state, Prompts& prompts) {
    IdentifySubstances(state, prompts);
}

}  // namespace ks
