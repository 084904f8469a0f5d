// The second file of the overlay and the subtraction, on top of a loaded
// chromatogram: the input as the chosen file, overlaid, subtracted through
// the command and through the loader alone with every decimation width the
// first byte picks.
#include "fuzz_support.h"
#include "view/overlay.h"
#include "view/recording_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = fuzz::Folder() / "DATA" / "S1" / "H2A.hrm";
    fuzz::Put(file, fuzz::Bytes(data, size));
    const std::string path = ks::CpName(file);
    ks::SilentPrompts prompts;
    {
        auto state = fuzz::LoadedState();
        ks::RecordingCanvas canvas;
        try {
            ks::OverlayFile(*state, prompts, canvas, path);
        } catch (const ks::IoError&) {
        }
    }
    {
        auto state = fuzz::LoadedState();
        ks::RecordingCanvas canvas;
        try {
            (void)ks::SubtractFile(*state, prompts, canvas, path);
        } catch (const ks::IoError&) {
        }
    }
    auto state = fuzz::LoadedState();
    const int w = 1 + (size > 0 ? data[0] : 0) % 255;
    try {
        (void)ks::SubtractChromatogram(state->workSignal, w, path);
    } catch (const ks::IoError&) {
    }
    return 0;
}
