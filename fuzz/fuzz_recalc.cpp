// The recalculations where they read outside files: parts of the input, in
// order, are "tabl.txt", "arc.txt", "SPACE/mod.dat" and "SPACE/klimat.dat" (a
// part the input lacks is a missing file): averaging, normalisation, the two
// panels and the grid read back from the rewritten table.
#include "fuzz_support.h"
#include "recalc/recalc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::Parts(fuzz::Bytes(data, size));
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = fuzz::Folder();
    state->documentsFolder = fuzz::Folder() / "doc";
    const auto put = [&] {
        fuzz::PutPart(parts, 0, ks::TableFilePath(*state));
        fuzz::PutPart(parts, 1, ks::SeriesArchivePath(*state));
        fuzz::PutPart(parts, 2, ks::PanelFilePath(*state, ks::Rescale::Modification));
        fuzz::PutPart(parts, 3, ks::PanelFilePath(*state, ks::Rescale::NormalConditions));
    };
    ks::SilentPrompts prompts;
    const auto attempt = [&](auto f) {
        put();
        try {
            f();
        } catch (const ks::IoError&) {
        }
    };
    attempt([&] {
        if (ks::AverageTable(*state, prompts)) (void)ks::AveragedGrid(*state);
    });
    attempt([&] {
        if (ks::NormalizeTable(*state, prompts)) (void)ks::NormalisedGrid(*state);
    });
    for (const auto kind : {ks::Rescale::Modification, ks::Rescale::NormalConditions}) {
        attempt([&] {
            const ks::PanelValues shown = ks::ReadPanelFile(*state, kind);
            const ks::PanelValues taken =
                ks::TakePanelInputs(kind, ks::PanelText(shown.first), ks::PanelText(shown.second));
            ks::PanelRecalculate(*state, kind, taken);
            ks::GridModel grid = ks::RecalculatedGrid(*state, "", "");
            ks::RescaleGrid(grid, kind, taken);
        });
    }
    attempt([&] { (void)ks::CopyTableDocument(*state); });
    return 0;
}
