// The protocols where they read outside files: parts of the input, in order,
// are "prot.dat", "formu.dat", "komp.dat", "mask.dat", "tabl.txt", "pasp.txt"
// and the blank "doc/b.htm" (a part the input lacks is a missing file). The
// norm and sum windows' tables are read, edited and saved; the HTML protocol
// is built from them, on the blank prot.dat names and on "b.htm".
#include "fuzz_support.h"
#include "protocols/html_protocol.h"
#include "protocols/norms.h"
#include "recalc/recalc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::Parts(fuzz::Bytes(data, size));
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = fuzz::Folder();
    state->documentsFolder = fuzz::Folder() / "ksdoc";
    const auto put = [&] {
        fuzz::PutPart(parts, 0, ks::HtmlSettingsPath(*state));
        fuzz::PutPart(parts, 1, ks::MarkerNamesPath(*state));
        fuzz::PutPart(parts, 2, ks::NormTablePath(*state));
        fuzz::PutPart(parts, 3, ks::SampleSumMaskPath(*state));
        fuzz::PutPart(parts, 4, ks::TableFilePath(*state));
        fuzz::PutPart(parts, 5, fuzz::Folder() / "pasp.txt");
        fuzz::PutPart(parts, 6, fuzz::Folder() / "doc" / "b.htm");
    };
    ks::SilentPrompts prompts;
    const auto attempt = [&](auto f) {
        put();
        try {
            f();
        } catch (const ks::IoError&) {
        }
    };
    attempt([&] {
        ks::EnsureProtocolTables(*state);
        ks::NormTable t = ks::LoadNormTable(*state);
        std::string current;
        if (!t.media.empty()) ks::DeleteMedium(t, t.media.front(), current);
        ks::AddMedium(t, "x");
        ks::InsertSubstance(t, 3, "y");
        ks::DeleteSubstance(t, 0);
        ks::SaveNormTable(*state, t);
        ks::SaveSampleSumMask(*state, ks::LoadSampleSumMask(*state));
        ks::SaveCurrentMedium(*state, current);
    });
    const auto build = [&] {
        const auto rows = ks::ProtocolRowsOfGrid(ks::RecalculatedGrid(*state, {}, {}));
        ks::BuildHtmlProtocol(*state, rows, "<&>", prompts);
    };
    attempt(build);
    attempt([&] {
        ks::HtmlProtocolSettings s = ks::LoadHtmlSettings(*state);
        s.blank = "b.htm";
        ks::SaveHtmlSettings(*state, s);
        build();
    });
    return 0;
}
