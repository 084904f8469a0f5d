// Calibration: the input as the active calibration file "*.grd" (parsed, its
// blocks read for the current conditions and for its own first header, its
// entries converted, a block appended, read and saved as the archive window
// does), and the same bytes as "stt.dat" and "grad.dat" of the settings
// folder.
#include "calib/calibration.h"
#include "calib/calibration_archive.h"
#include "fuzz_support.h"
#include "quant/table_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    auto state = fuzz::LoadedState();
    state->activeCalibrationName = "fuzz";
    const fs::path grd = ks::CalibrationPath(*state, "fuzz");
    fuzz::Remove(grd.parent_path() / "fuzz.bak");
    fuzz::Put(grd, bytes);

    const std::vector<std::string> lines = ks::SplitLines(bytes);
    const ks::CalibrationFile file = ks::ParseCalibrationFile(lines);
    (void)ks::CalibrationFileLines(file);
    const std::string header = ks::BuildCalibrationHeader(*state);
    std::vector<ks::ConditionsKey> keys = {ks::ConditionsKeyOf(header)};
    if (!lines.empty()) keys.push_back(ks::ConditionsKeyOf(lines.front()));
    for (const auto& key : keys)
        for (const auto& block : ks::ReadActiveBlocks(lines, key))
            for (const auto& entry : block.entries)
                (void)ks::ParseResponseLine(
                    ks::ConvertEntry(entry.line, block.scale, block.gainCode));
    const ks::ArchiveFile archive = ks::ParseArchiveFile(lines);
    std::vector<ks::BlockSave> saves;
    for (const auto& block : archive.blocks) {
        const ks::ArchiveTable table = ks::ArchiveTableOf(block);
        (void)ks::CoefficientTexts(table);
        saves.push_back(
            {saves.size() % 2 ? ks::BlockSave::How::Delete : ks::BlockSave::How::Rewrite,
             block.header, ks::ArchiveEntryLines(table)});
    }
    for (const auto& line : lines) {
        (void)ks::ParseCalibrationHeader(line);
        (void)ks::ParseCalibrationEntry(line);
    }

    try {
        (void)ks::ReadActiveCalibration(*state);
        ks::AppendCalibrationBlock(*state,
                                   {{state->peaks.markCount > 0 ? 1 : 0, "12.5", "3", "A"}});
        ks::ParseCalibrationFile(ks::ReadActiveCalibration(*state));
        ks::SaveCalibrationFile(*state, "fuzz", saves);
        (void)ks::ReadArchiveFile(*state, "fuzz");
    } catch (const ks::IoError&) {
    }

    fuzz::Put(ks::ConditionsLinePath(*state), bytes);
    (void)ks::ReadConditionsLine(*state);
    fuzz::Put(ks::ResponseTablePath(*state), bytes);
    (void)ks::ReadResponseTable(*state);
    (void)ks::SubstanceChoices(*state);
    return 0;
}
