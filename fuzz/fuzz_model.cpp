// Model files "*.mod": the input read as the window reads it; what is written
// back reads again as the same model, and the table, the checks and (for a
// model of bounded length) the curve take whatever was read.
#include "fuzz_support.h"
#include "model/chromatogram_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const fs::path file = fuzz::Folder() / "SPACE" / "fuzz.mod";
    fuzz::Put(file, bytes);
    ks::ChromatogramModel model;
    try {
        model = ks::ReadModelFile(file);
    } catch (const ks::IoError&) {
        return 0;
    }
    const ks::ChromatogramModel again = ks::ParseModelLines(ks::ModelFileLines(model));
    if (again.length != model.length || again.pointPeriod != model.pointPeriod ||
        again.text != model.text || again.peaks.size() != model.peaks.size())
        __builtin_trap();
    for (int r = 1; r <= static_cast<int>(model.peaks.size()); ++r)
        (void)ks::ModelPeakOfCells(ks::ModelTableRow(model, r));
    (void)ks::FirstBadRow(model);
    ks::FitPointPeriod(model);
    if (ks::ModelPointCount(model) <= 200000) {
        const auto curve = ks::ModelCurve(model);
        if (curve.size() != static_cast<std::size_t>(ks::ModelPointCount(model)) + 1)
            __builtin_trap();
    }
    return 0;
}
