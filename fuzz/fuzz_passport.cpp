// The passport on top of a loaded chromatogram: parts of the input, in order,
// are "regn.txt", "paspo.txt" and the lists "temp", "detect", "gas", "kolon",
// "sm" (a part the input lacks is a missing file). The model passport is
// applied, the temperature programme taken and the passport built and
// written, as the opening and the passport window do.
#include "fuzz_support.h"
#include "methods/passport.h"
#include "methods/temperature_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::Parts(fuzz::Bytes(data, size));
    auto state = fuzz::LoadedState();
    const fs::path& root = fuzz::Folder();
    fuzz::PutPart(parts, 0, root / "regn.txt");
    fuzz::PutPart(parts, 1, root / "paspo.txt");
    const char* const kLists[] = {"temp", "detect", "gas", "kolon", "sm"};
    for (std::size_t k = 0; k < 5; ++k) fuzz::PutPart(parts, k + 2, root / "SPACE" / kLists[k]);

    try {
        ks::ApplyModelPassport(*state);
    } catch (const ks::IoError&) {
    }
    ks::LoadTemperatureProgram(*state);
    // A missing "regn.txt" or list file is an I/O error of the opening.
    try {
        ks::PassportAfterOpening(*state);
    } catch (const ks::IoError&) {
    }
    if (parts.size() > 2)
        for (const auto& line : ks::SplitLines(parts[2]))
            (void)ks::ParseTemperatureProgram(line, ks::DurationMinutes(*state));
    try {
        ks::Passport passport = ks::RefreshPassport(*state);
        for (int row = 0; row < ks::kPassportRows; ++row) {
            if (!ks::IsPassportChoiceRow(row)) continue;
            const auto choices = ks::PassportChoices(*state, row);
            (void)ks::PassportIndex(*state, row);
            if (!choices.empty())
                ks::ChoosePassportEntry(*state, passport, row, static_cast<int>(choices.size()));
        }
        (void)ks::PassportTextLines(passport);
        ks::MakeModelPassport(*state);
    } catch (const ks::IoError&) {
    }
    return 0;
}
