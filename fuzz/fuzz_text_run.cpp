// Text chromatograms of the import: the reader on the bytes, then the
// conversion; the samples stay below full scale.
#include <cstdlib>

#include "fuzz_support.h"
#include "import/import.h"
#include "import/text_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ks::SourceRun run;
    try {
        run = ks::ReadTextRun(std::string(fuzz::Bytes(data, size)), "fuzz");
    } catch (const ks::ImportRefused&) {
        return 0;
    }
    if (run.values.empty() || !(run.interval > 0)) __builtin_trap();
    if (run.values.size() > 1'000'000) return 0;
    try {
        for (const ks::ImportedFile& f : ks::ConvertRun(run).files)
            for (std::int16_t s : f.record.samples)
                if (std::abs(s) >= 30000) __builtin_trap();
    } catch (const ks::ImportRefused&) {
    }
    return 0;
}
