// The help file "ks600.hlp": every section of the contexts in use loaded,
// paged and drawn on a recording canvas.
#include "fuzz_support.h"
#include "help/help_pages.h"
#include "view/recording_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = fuzz::Folder() / "ks600.hlp";
    fuzz::Put(file, fuzz::Bytes(data, size));
    for (int context = 0; context <= 40; ++context) {
        const ks::HelpSection section = ks::LoadHelpSection(file, context);
        int page = 0;
        for (int step = 0; step < 15; ++step) {
            ks::RecordingCanvas canvas;
            ks::DrawHelpPage(canvas, section, page, 473, 388);
            page = ks::NextHelpPage(section, page);
        }
    }
    return 0;
}
