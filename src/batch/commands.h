// The commands of ks600batch. Each takes its own arguments (after the command
// word), writes its result to standard output and its messages to standard
// error, and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace ks::batch {

using Args = std::vector<std::string>;

int CmdSignal(const Args& args);  // signal FILE.hrm
int CmdMarks(const Args& args);   // marks FILE.hrm
int CmdTable(const Args& args);   // table FILE.hrm [FILE.hrm ...] [--cancel]
// picture FILE.hrm OUT [--table] [--size WxH]
int CmdPicture(const Args& args);
int CmdBaseAdd(const Args& args);   // base-add THEME
int CmdBaseShow(const Args& args);  // base-show THEME

}  // namespace ks::batch
