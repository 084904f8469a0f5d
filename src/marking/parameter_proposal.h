// "Подобрать параметры": Tf and Up min proposed from the noise of a stretch
// of baseline and the narrowest peak of the current signal, for either
// automatic method. Nothing is changed until the analyst accepts.
#pragma once

#include <cstdint>
#include <string>

#include "core/work_state.h"

namespace ks {

struct ParameterProposal {
    bool valid = false;              // false: the signal is too short to judge
    int noiseFrom = 0, noiseTo = 0;  // the baseline stretch, points
    double noiseMv = 0.0;            // its noise (deviation about its line), mV
    int narrowestApex = 0;           // apex point of the narrowest peak, 0 if none
    double narrowestWidth = 0.0;     // its width at half height, s
    std::int16_t tf = 0;             // proposed Tf, ms
    double upMin = 0.0;              // proposed Up min, mV
};

// The proposal for the loaded signal: Up min ten times the baseline noise
// (as it will be at the proposed Tf), Tf such that the narrowest peak found
// with that Up min spans about 8 points at half height, within what the
// recording's length and the decimation allow. Tf 0 is first set as the
// detectors set it.
ParameterProposal ProposeParameters(WorkState& state);

// Said instead when the signal is too short to judge.
std::string ProposalRefusal();

// The question shown before the proposal is applied.
std::string ProposalQuestion(const WorkState& state, const ParameterProposal& proposal);

// Takes Tf and Up min over; the method name becomes "?".
void ApplyProposal(WorkState& state, const ParameterProposal& proposal);

}  // namespace ks
