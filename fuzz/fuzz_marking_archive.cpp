// The archive of markings "pics" on top of a loaded chromatogram: the input
// as "pics" (one that does not start with "#" is put under the current
// conditions' header, so that its lines are the record found), read as a
// record, used by the archive and the combined marking, then stored over.
#include "fuzz_support.h"
#include "calib/calibration.h"
#include "marking/archive_marking.h"
#include "marking/marking_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    auto state = fuzz::LoadedState();
    const fs::path pics = ks::MarkingArchivePath(*state);
    const auto put = [&] {
        if (!bytes.empty() && bytes[0] == '#')
            fuzz::Put(pics, bytes);
        else
            fuzz::Put(pics, ks::BuildCalibrationHeader(*state) + "\r\n" + std::string(bytes));
    };
    put();
    for (const auto& line : ks::SplitLines(bytes)) (void)ks::ParseMarkingArchiveLine(line);
    (void)ks::ReadMarkingArchiveRecord(*state);

    ks::SilentPrompts prompts;
    auto archived = std::make_unique<ks::WorkState>(*state);
    ks::ArchiveMarking(*archived);
    auto combined = std::make_unique<ks::WorkState>(*state);
    put();
    ks::CombinedMarking(*combined, prompts);
    try {
        put();
        ks::StoreMarkingArchive(*combined);
        (void)ks::ReadMarkingArchiveRecord(*combined);
    } catch (const ks::IoError&) {
    }
    return 0;
}
