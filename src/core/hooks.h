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
    // Peak table build: the hand-editing mode is left before the build; the
    // table panel's splitter is enabled; the view is saved as a picture; the
    // table is done: the window sets its commands and the panel height and
    // shows PeakGrid, or for a series (after its last file) SummaryTable.
    virtual void MarkingEditLeft(WorkState&) {}
    virtual void TableBuildStarted(WorkState&) {}
    virtual void SavePicture(WorkState&) {}
    virtual void TableBuilt(WorkState&, bool series) { (void)series; }
};

// The hooks of a state, or ones that do nothing.
Hooks& HooksOf(WorkState& state);

}  // namespace ks
