// AIA/ANDI netCDF files of the import: the reader on the bytes, then the
// conversion of what it read; every sample stays below full scale and the
// parts together hold the whole (averaged) signal.
#include <cstdlib>

#include "fuzz_support.h"
#include "import/aia_file.h"
#include "import/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ks::SourceRun run;
    try {
        run = ks::ReadAia(std::string(fuzz::Bytes(data, size)));
    } catch (const ks::ImportRefused&) {
        return 0;
    }
    if (run.values.empty() || !(run.interval > 0)) __builtin_trap();
    if (run.values.size() > 1'000'000) return 0;
    try {
        const ks::Conversion c = ks::ConvertRun(run);
        std::size_t total = 0;
        for (const ks::ImportedFile& f : c.files) {
            total += f.record.samples.size();
            for (std::int16_t s : f.record.samples)
                if (std::abs(s) >= 30000) __builtin_trap();
            if (f.record.comment.size() > 255) __builtin_trap();
        }
        if (total != run.values.size() / static_cast<std::size_t>(c.scale.averaged))
            __builtin_trap();
    } catch (const ks::ImportRefused&) {
    }
    return 0;
}
