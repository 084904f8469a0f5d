// import FILE... --series NAME [--channel L]: AIA (".cdf") and text (".csv",
// ".txt") chromatograms written as "H<n>l.hrm" into DATA/NAME (made when
// missing), each with its vendor table as "H<n>l.vnd"; the files written are
// printed on standard output, refusals and notes go to standard error.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "import/import.h"

namespace ks::batch {

// Parses the arguments, turns the series name into a folder under DATA and lets ImportFiles do the
// conversion while a folder lock is held. Bad usage returns 2 before anything is touched; an I/O
// error or a failed flush of standard output returns 1.
int CmdImport(const Args& args) {
    static const char* const kUsage =
        "usage: ks600batch import FILE... --series NAME [--channel L]\n";
    std::vector<std::string> files;
    std::string series;
    char channel = 'a';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--series" && i + 1 < args.size()) {
            series = args[++i];
        } else if (args[i] == "--channel" && i + 1 < args.size()) {
            const std::string& l = args[++i];
            // Anything but a single character becomes 0, which the range test below refuses: "B"
            // gives 'b', "ab" gives 0. The unsigned char cast matters because tolower is undefined
            // for negative values other than EOF.
            const char c = l.size() == 1
                               ? static_cast<char>(std::tolower(static_cast<unsigned char>(l[0])))
                               : 0;
            if (c < 'a' || c > 'd') {
                std::fputs(kUsage, stderr);
                return 2;
            }
            channel = c;
        } else if (args[i].rfind("--", 0) != 0) {
            files.push_back(args[i]);
        } else {
            // Besides unknown options, a "--series" or "--channel" given last lands here, since it
            // has no value after it.
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (files.empty() || series.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const std::string name = ChosenFileName(series);
        if (!IsPlainFileName(name)) {
            Say("Раздел "_cp + name + " не имя папки"_cp);
            return 0;
        }
        // Held to the end of the try block, so the import and the printing both run under it.
        const FolderLock lock(fs::current_path());
        std::vector<fs::path> sources;
        for (const std::string& file : files) sources.push_back(FsPath(ChosenFileName(file)));
        const ImportReport report =
            ImportFiles(sources, Join(fs::current_path() / "DATA", name), channel);
        for (const fs::path& written : report.written)
            std::printf("%s\n", Utf8("DATA/" + name + "/" + CpName(written.filename())).c_str());
        // Flushed before the notes, so the file list precedes them when both streams share a
        // terminal.
        const bool flushed = std::fflush(stdout) == 0;
        for (const std::string& m : report.messages) Say(m);
        // Messages alone leave the status at 0.
        return flushed && !report.ioError ? 0 : 1;
    } catch (const IoError& e) {
        std::fflush(stdout);
        Say(e.what());
        return 1;
    }
}

}  // namespace ks::batch
