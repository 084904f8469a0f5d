// Any bytes as a chromatogram file: the loader, the record reader, the comment
// reader and every in-place rewrite must neither crash nor read or write out
// of bounds, and a rewrite that fails leaves the file byte for byte. Seeds
// are in fuzz/corpus/fuzz_chromatogram; name a scratch folder first, since libFuzzer
// writes new inputs into the first one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/chromatogram_file.h"
#include "core/files.h"
#include "core/prompts.h"
#include "core/io_error.h"
#include "road/chromatogram_load.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ks600_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void Put(const fs::path& p, const std::uint8_t* data, std::size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto state = std::make_unique<ks::WorkState>();
    ks::SilentPrompts prompts;
    const fs::path file = Folder() / "H1A.hrm";
    Put(file, data, size);

    // The first byte picks the settings that change the reading.
    const std::uint8_t pick = size > 0 ? data[0] : 0;
    *state = ks::WorkState{};
    state->params.filterTimeConstant =
        static_cast<std::int16_t>(pick & 0x80 ? 30 : 20 * (pick & 0x3F));
    state->params.markingMethod = pick & 0x40 ? ks::MarkingMethod::File : ks::MarkingMethod::Auto;
    state->currentFileName = ks::CpName(file);
    try {
        ks::ChromatogramLoad(*state, prompts);
    } catch (const ks::IoError&) {
    }
    (void)ks::ReadComment(file);
    try {
        // A record read back is written as the same bytes.
        const auto record = ks::ReadChromatogramRecord(file);
        const std::string bytes = ks::ChromatogramBytes(record);
        if (bytes.size() != (size & ~std::size_t{1}) ||
            bytes.compare(0, bytes.size(), reinterpret_cast<const char*>(data), bytes.size()) != 0)
            __builtin_trap();
    } catch (const ks::IoError&) {
    }

    // The rewrites, each on a fresh copy of the input. A refused one (a
    // layout that does not fit, or too short a file) must not have touched it.
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (int op = 0; op < 3; ++op) {
        Put(file, data, size);
        try {
            if (op == 0) ks::SaveMarking(*state);
            if (op == 1) ks::SaveComment(*state, "fuzz");
            if (op == 2) ks::InvertChromatogram(*state);
        } catch (const ks::IoError&) {
            std::ifstream in(file, std::ios::binary);
            const std::string now((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
            if (now != input) __builtin_trap();
        }
        (void)ks::ReadComment(file);
    }
    return 0;
}
