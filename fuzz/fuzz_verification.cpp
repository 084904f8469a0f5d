// The verification windows' readers: parts of the input, in order, are
// "tabl.txt" and "arc.txt" (a part the input lacks is a missing file), read
// by both methods; "poverka" is written and printed back.
#include "fuzz_support.h"
#include "quant/table_files.h"
#include "verify/verification.h"
#include "view/recording_canvas.h"

namespace {

class Pages : public ks::PageSink {
  public:
    ks::Canvas& Page() override { return canvas_; }
    void NewPage() override { canvas_ = ks::RecordingCanvas{}; }

  private:
    ks::RecordingCanvas canvas_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::Parts(fuzz::Bytes(data, size));
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = fuzz::Folder();
    state->printerDpiX = 300;
    fuzz::PutPart(parts, 0, ks::TableFilePath(*state));
    fuzz::PutPart(parts, 1, ks::SeriesArchivePath(*state));
    ks::SilentPrompts prompts;
    for (auto verify : {ks::VerifyMethodX, ks::VerifyMethodY}) {
        try {
            (void)verify(*state, prompts);
            Pages pages;
            const auto protocol = ks::ReadVerificationProtocol(*state);
            if (verify == ks::VerifyMethodX)
                ks::PrintVerificationX(*state, protocol, pages);
            else
                ks::PrintVerificationY(*state, protocol, pages);
        } catch (const ks::IoError&) {
        }
    }
    return 0;
}
