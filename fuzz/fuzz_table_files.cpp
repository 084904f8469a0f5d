// The table files where the program reads them back: parts of the input, in
// order, are "tabl.txt", "arc.txt" and "pasp.txt" (a part the input lacks is
// a missing file): their rows by the columns, the summary table of a series,
// the table printout and the series archive appended.
#include <future>
#include <string>

#include "fuzz_support.h"
#include "quant/peak_row.h"
#include "quant/table_files.h"
#include "view/print_layout.h"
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
    const fs::path tabl = ks::TableFilePath(*state);
    const fs::path arc = ks::SeriesArchivePath(*state);
    const auto put = [&] {
        fuzz::PutPart(parts, 0, tabl);
        fuzz::PutPart(parts, 1, arc);
        fuzz::PutPart(parts, 2, fuzz::Folder() / "pasp.txt");
    };
    put();
    for (const auto part : parts)
        for (const auto& line : ks::SplitLines(part)) (void)ks::ReadPeakRow(line);
    (void)ks::SummaryTable(*state);
    for (int batchCount : {1, 2}) {
        try {
            Pages pages;
            ks::PrintTableAndPassport(*state, batchCount, pages);
        } catch (const ks::IoError&) {
        }
    }
    for (bool first : {true, false}) {
        put();
        try {
            // The table's bytes as the build hands them over.
            std::promise<std::string> table;
            table.set_value(ks::ReadBytes(tabl));
            ks::AppendSeriesArchive(*state, first, table.get_future().share());
            (void)ks::SummaryTable(*state);
        } catch (const ks::IoError&) {
        }
    }
    return 0;
}
