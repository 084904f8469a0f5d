#include "calibration.h"

#include <cmath>
#include <map>
#include <memory>
#include <system_error>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "road/opening.h"
#include "core/prompts.h"
#include "road/settings.h"
#include "core/work_state.h"
#include "quant/identification.h"
#include "quant/peak_table.h"
#include "road/table_build.h"
#include "quant/quantitation.h"
#include "quant/table_files.h"

namespace fs = std::filesystem;

namespace demogen {
namespace {

// A copy of the generated workplace to process: opening and building write
// marks into the chromatograms and working files into the settings folder,
// none of which belongs to the shipped tree.
class Scratch {
  public:
    explicit Scratch(const fs::path& out) : root_(out / "calibration-run") {
        fs::remove_all(root_);
        fs::create_directories(root_);
        for (const char* item : {"SPACE", "DATA", "regn.txt", "paspo.txt"})
            fs::copy(out / item, root_ / item, fs::copy_options::recursive);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& Root() const { return root_; }

  private:
    fs::path root_;
};

// The program as started in `root` with `file` chosen in the open dialog and
// opened (loaded, marked and, where the pipeline does it, identified).
std::unique_ptr<ks::WorkState> Open(const fs::path& root, const std::string& series,
                                    const std::string& file, ks::Prompts& prompts) {
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = root;
    ks::ReadSettings(*state);
    state->bindingOn = true;
    ks::TakeChosenFiles(*state, {ks::CpName(root / "DATA" / series / file)});
    if (!ks::OpenSequence(*state, prompts)) throw ks::IoError(ks::Cp1251(file + ": refused"));
    return state;
}

std::string Fixed(double x) {
    return ks::FixedText(x, 0, 3);
}

}  // namespace

double MixtureConcentration(const std::string& substance) {
    static const std::map<std::string, double> mixture = {
        {"Метанол", 5.0},     {"Этанол", 2.5},      {"Ацетон", 3.0},
        {"Изопропанол", 2.0}, {"Этилацетат", 0.15}, {"Бензол", 4.0},
        {"Толуол", 6.0},      {"Воздух", 0.5},      {"Вода", 2.0},
    };
    const auto it = mixture.find(substance);
    return it == mixture.end() ? 0.0 : it->second;
}

std::string WriteDemoCalibration(const fs::path& out, const std::string& series,
                                 const std::vector<CalibrationRun>& runs, double tolerance) {
    ks::ScriptedPrompts prompts;
    std::string grd;
    {
        Scratch scratch(out);
        {
            // The calibration starts as a file without blocks; opening reads
            // it already when identification runs in the pipeline.
            auto setup = std::make_unique<ks::WorkState>();
            setup->programFolder = scratch.Root();
            ks::ReadSettings(*setup);
            ks::WriteCalibrationFile(*setup, setup->activeCalibrationName, {});
            grd = ks::Utf8(setup->activeCalibrationName) + ".grd";
        }
        for (const CalibrationRun& run : runs) {
            auto state = Open(scratch.Root(), series, run.file, prompts);
            ks::PeakTableBuild(*state, prompts);
            const ks::GridModel grid = ks::PeakGrid(*state);
            if (grid.rows.size() != run.substances.size() + 1)
                return run.file + ": " + std::to_string(grid.rows.size() - 1) + " peaks, " +
                       std::to_string(run.substances.size()) + " expected";
            // "St": every row is a calibration row, its C cell holding the
            // dosed concentration and its substance cell the name.
            std::vector<ks::CalibrationRow> rows;
            for (std::size_t i = 0; i < run.substances.size(); ++i) {
                const std::string& name = run.substances[i];
                if (MixtureConcentration(name) <= 0) return name + " is not in the mixture";
                rows.push_back({state->peaks[i + 1].apex, grid.rows[i + 1][5],
                                Fixed(MixtureConcentration(name) * run.dose), ks::Cp1251(name)});
            }
            ks::AppendCalibrationBlock(*state, rows);
        }
        ks::WriteBytes(out / "SPACE" / grd, ks::ReadBytes(scratch.Root() / "SPACE" / grd));
    }

    // The shipped workplace with its calibration: every peak named and its
    // concentration near the dose.
    Scratch scratch(out);
    for (const CalibrationRun& run : runs) {
        auto state = Open(scratch.Root(), series, run.file, prompts);
        ks::IdentifySubstances(*state, prompts);
        ks::PeakTableBuild(*state, prompts);
        const ks::PeakTable& t = state->peaks;
        if (t.markCount != static_cast<int>(run.substances.size()))
            return run.file + ": " + std::to_string(t.markCount) + " peaks after calibration";
        for (int i = 1; i <= t.markCount; ++i) {
            const std::string& name = run.substances[static_cast<std::size_t>(i - 1)];
            const std::string where = run.file + ", peak " + std::to_string(i) + ": ";
            if (t[static_cast<std::size_t>(i)].substance != ks::Cp1251(name))
                return where + "named " + ks::Utf8(t[static_cast<std::size_t>(i)].substance) +
                       ", not " + name;
            const auto c = ks::DisplayedConcentration(*state, i);
            const double want = MixtureConcentration(name) * run.dose;
            if (!c || std::fabs(*c - want) > tolerance * want)
                return where + "C = " + (c ? Fixed(*c) : std::string("-")) + ", dosed " +
                       Fixed(want);
        }
    }
    return {};
}

}  // namespace demogen
