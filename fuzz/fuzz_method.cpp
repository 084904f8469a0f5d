// Method files "*.trp": the input as the current method's file, loaded into
// the parameters and shown in the parameter table; and its lines straight
// through the method line parser, written back and parsed again.
#include "fuzz_support.h"
#include "methods/methods.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = fuzz::Folder();
    state->params.methodName = "fuzz";
    fuzz::Put(ks::MethodFilePath(*state), bytes);
    try {
        ks::LoadMethod(*state);
    } catch (const ks::IoError&) {
    }
    (void)ks::ParameterTable(*state);
    for (int row = 0; row < ks::kParameterRows; ++row) (void)ks::ParameterItemIndex(*state, row);

    ks::ProcessingParameters params;
    ks::ParseMethodLines(ks::SplitLines(bytes), params);
    const auto lines = ks::MethodLines(params);
    ks::ProcessingParameters again;
    // What the program writes it reads back whole.
    if (ks::ParseMethodLines(lines, again) != 13) __builtin_trap();
    (void)ks::MethodLines(again);
    return 0;
}
