// What the batch commands share: the program folder, the settings, loading.
#pragma once

#include <string>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks::batch {

// A message (CP1251) as one UTF-8 line on standard error.
void Say(const std::string& text);

// Prompts of the batch tool: messages to standard error (UTF-8), every
// confirmation answered by `answer`.
class StderrPrompts : public Prompts {
  public:
    explicit StderrPrompts(bool answer = true) : answer_(answer) {}
    void Info(const std::string& text) override;
    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;

  private:
    bool answer_;
};

// The current directory as the program folder and its settings read as the
// program has them after start (a missing settings file is reported on
// standard error and the defaults stay), with the channel binding on.
void StartWorkplace(WorkState& state);

// The current directory as the program folder, its settings read (a missing
// settings file is reported on standard error and the defaults stay), the
// channel binding switched on as an analyst's workstation would have it for
// unattended runs, and `file` (as given on the command line) loaded with
// ChromatogramLoad. Returns false (after printing the message) when the file
// is refused or cannot be read.
bool LoadForBatch(WorkState& state, Prompts& prompts, const std::string& file);

}  // namespace ks::batch
