// The settings files read at start: parts of the input, in order, are "part",
// "pictfms", "metod" and "treat.dat" (a part the input lacks is a missing
// file). Reading, writing them back and reading again must neither crash nor
// read out of bounds, whatever the files hold.
#include <vector>

#include "fuzz_support.h"
#include "road/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kFiles[] = {"part", "pictfms", "metod", "treat.dat"};
    const auto parts = fuzz::Parts(fuzz::Bytes(data, size));
    const fs::path space = fuzz::Folder() / "SPACE";
    for (std::size_t k = 0; k < 4; ++k) fuzz::PutPart(parts, k, space / kFiles[k]);

    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = fuzz::Folder();
    std::vector<std::string> read;
    try {
        ks::ReadSettings(*state, &read);
    } catch (const ks::IoError&) {
    }
    (void)ks::TreatLines(*state);
    try {
        ks::WriteSettings(*state, &read);
        ks::ReadSettings(*state);
    } catch (const ks::IoError&) {
    }
    return 0;
}
