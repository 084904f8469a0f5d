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
int CmdAverage(const Args& args);    // average
int CmdNormalize(const Args& args);  // normalize
int CmdModify(const Args& args);     // modify A B [--cancel]
int CmdNormal(const Args& args);     // normal N T [--cancel]
// model FILE.mod [--folder NAME] [--seed N]
int CmdModel(const Args& args);
int CmdVerifyX(const Args& args);   // verify-x
int CmdVerifyY(const Args& args);   // verify-y
int CmdBaseAdd(const Args& args);   // base-add THEME
int CmdBaseShow(const Args& args);  // base-show THEME
// import FILE... --series NAME [--channel L]
int CmdImport(const Args& args);
// protocol-html [--comment TEXT | FILE.hrm]
int CmdProtocolHtml(const Args& args);
int CmdProtocolXlsx(const Args& args);  // protocol-xlsx [FILE.hrm]
int CmdPropose(const Args& args);       // propose FILE.hrm [--cancel]

}  // namespace ks::batch
