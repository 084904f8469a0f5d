// What the windows want to hear from the core: the grids to refresh and the
// view to redraw. The batch tool and the tests leave them as no-ops.
#pragma once

namespace ks {

struct WorkState;

class Hooks {
public:
    virtual ~Hooks() = default;
    virtual void ParametersRefreshed(WorkState&) {}
    virtual void PassportRefreshed(WorkState&) {}
    virtual void RedrawView(WorkState&) {}
};

// The hooks of a state, or ones that do nothing.
Hooks& HooksOf(WorkState& state);

}  // namespace ks
