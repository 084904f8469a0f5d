// A series built with its working files held until its end and its settings
// and chromatograms read once leaves every file of the program folder as the
// same series built file by file, each rewrite on its own, does.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/prompts.h"
#include "core/work_state.h"
#include "road/opening.h"
#include "road/settings.h"
#include "road/table_build.h"
#include "support/hrm.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

// A recording with a few peaks whose heights change from file to file.
Hrm Recording(int n) {
    Hrm hrm;
    for (int k = 0; k < 4000; ++k) {
        double v = 100 + 0.01 * k;
        for (int p = 1; p <= 6; ++p) {
            const double d = (k - p * 560.0 - 7 * n) / (12.0 + p);
            v += (900.0 + 150 * p + 40 * n) * std::exp(-0.5 * d * d);
        }
        hrm.samples.push_back(static_cast<std::int16_t>(v));
    }
    return hrm;
}

struct Place {
    ProgramFolder folder{"ks600_series"};
    std::vector<fs::path> files;

    Place() {
        WorkState state;
        state.programFolder = folder.Root();
        CreateMissingSettings(state);
        for (int n = 1; n <= 5; ++n) {
            const fs::path p = folder.Root() / "DATA" / "S1" / ("H" + std::to_string(n) + "A.hrm");
            // The third is refused as empty and passed over.
            if (n == 3)
                folder.Put(p, "");
            else
                folder.PutHrm(p, Recording(n));
            files.push_back(p);
        }
    }

    void Build(bool held) {
        std::optional<SeriesSync> series;
        std::optional<ReadCache> once;
        if (held) {
            series.emplace();
            once.emplace();
        }
        auto state = std::make_unique<WorkState>();
        state->programFolder = folder.Root();
        ReadSettings(*state);
        SilentPrompts prompts;
        std::vector<std::string> chosen;
        for (auto it = files.rbegin(); it != files.rend(); ++it) chosen.push_back(CpName(*it));
        TakeChosenFiles(*state, chosen);
        ASSERT_TRUE(OpenSequence(*state, prompts));
        for (int guard = 0; guard < 10; ++guard) {
            PeakTableBuild(*state, prompts);
            if (state->batchCount <= 1) break;
        }
        if (series) series->Sync();
    }

    // Every file under the folder, by its name relative to it.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(folder.Root()))
            if (e.is_regular_file())
                all[fs::relative(e.path(), folder.Root()).string()] = FileBytes(e.path());
        return all;
    }
};

TEST(SeriesFiles, HeldAndReadOnceTheSeriesEndsAsBuiltFileByFile) {
    Place byFile, held;
    for (const char* run : {"fresh", "again"}) {
        byFile.Build(false);
        held.Build(true);
        const auto a = byFile.Files(), b = held.Files();
        ASSERT_EQ(a.size(), b.size()) << run;
        for (const auto& [name, bytes] : a) {
            ASSERT_TRUE(b.count(name)) << run << " " << name;
            EXPECT_EQ(b.at(name), bytes) << run << " " << name;
        }
        EXPECT_TRUE(a.count("arc.txt")) << run;
    }
}

}  // namespace
}  // namespace ks
