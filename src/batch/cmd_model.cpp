// model FILE.mod [--folder NAME] [--seed N]: the model written as a
// chromatogram, as the second F4 of the chromatogram-modelling window writes
// it, into the series folder of "rsv.dat" (or NAME); the file written is
// printed on standard output.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "model/chromatogram_model.h"

namespace ks::batch {

int CmdModel(const Args& args) {
    static const char* const kUsage =
        "usage: ks600batch model FILE.mod [--folder NAME] [--seed N]\n";
    std::string file, folder;
    std::optional<std::uint32_t> seed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--folder" || args[i] == "--seed") && i + 1 < args.size()) {
            bool ok = false;
            if (args[i] == "--folder") {
                folder = ChosenFileName(args[++i]);
                continue;
            }
            const long long n = ReadInt(args[++i], &ok);
            if (!ok || n < 0 || n > 0xFFFFFFFFLL) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            seed = static_cast<std::uint32_t>(n);
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (file.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    auto state = std::make_unique<WorkState>();
    try {
        // Another program on this folder: wait a while, then stop untouched.
        const FolderLock lock(fs::current_path());
        StartWorkplace(*state);
        // A plain name is a model of the settings folder, as the dialog starts there.
        const std::string name = ChosenFileName(file);
        const fs::path path =
            IsPlainFileName(name) ? Join(SettingsFolder(*state), name) : FsPath(name);
        ChromatogramModel model = ReadModelFile(path);
        FitPointPeriod(model);
        if (const int row = FirstBadRow(model)) {
            Say(BadRowMessage(row));
            return 0;
        }
        const ModelSettings settings = ReadModelSettings(*state);
        if (folder.empty()) folder = settings.seriesFolder;
        const std::uint32_t s = seed.value_or(static_cast<std::uint32_t>(
            std::chrono::system_clock::now().time_since_epoch().count()));
        const fs::path written = WriteModelChromatogram(*state, model, settings, folder, s);
        const std::string shown = "DATA/" + folder + "/" + CpName(written.filename());
        std::printf("%s\n", Utf8(shown).c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
}

}  // namespace ks::batch
