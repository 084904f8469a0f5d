// Hooks that count the refreshes the core asks of the windows.
#pragma once

#include "core/hooks.h"

namespace ks {

class RecordingHooks : public Hooks {
  public:
    void ParametersRefreshed(WorkState&) override { ++parameters; }
    void PassportRefreshed(WorkState&) override { ++passport; }
    int parameters = 0, passport = 0;
};

}  // namespace ks
