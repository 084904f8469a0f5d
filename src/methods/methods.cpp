// Placeholder bodies until the methods module lands.
#include "methods/methods.h"

#include "core/hooks.h"
#include "core/numbers.h"

namespace ks {

void RefreshParameters(WorkState& state) {
    const double f = state.chromatogramLoaded && state.samplingFrequency > 0 ? state.samplingFrequency : 16.0;
    const long long minTf = Rnd(1000.0 / f);
    if (state.params.filterTimeConstant < minTf) state.params.filterTimeConstant = static_cast<std::int16_t>(minTf);
    HooksOf(state).ParametersRefreshed(state);
}
void LoadMethod(WorkState&) {}
void ApplyChannelBinding(WorkState&, const std::string&) {}

}  // namespace ks
