// The spreadsheet protocol where it reads outside files: the input is a blank
// workbook "doc/b.xlsx", filled with a block of every kind of cell and read
// back; its first line, when it is not a workbook's, is also "protex.dat"
// for a whole protocol on that blank.
#include "fuzz_support.h"
#include "protocols/spreadsheet_protocol.h"
#include "protocols/xlsx_workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::Bytes(data, size));
    auto state = std::make_unique<ks::WorkState>();
    state->programFolder = fuzz::Folder();
    state->documentsFolder = fuzz::Folder() / "ksdoc";
    ks::ValueBlock block;
    block.top = 2;
    block.left = 2;
    block.rows = {{1LL, 2.5, std::string("<&\x01\xc0>"), {}}, {{}, 3LL}};
    try {
        const std::string filled = ks::FilledWorkbook(bytes, block, "b.xlsx");
        (void)ks::WorkbookCells(filled);
    } catch (const ks::IoError&) {
    }
    fuzz::Put(fuzz::Folder() / "doc" / "b.xlsx", bytes);
    const std::size_t eol = bytes.find('\n');
    const std::string first = bytes.substr(0, std::min(eol, bytes.size()));
    fuzz::Put(ks::ExcelSettingsPath(*state), "b.xlsx\r\n" + first + "\r\n\r\n");
    ks::SilentPrompts prompts;
    ks::SpreadsheetInputs in;
    in.peaks = {{1, 2, 3, 4, "A"}, {1, 2, 3, 4, "st"}};
    in.comment = first;
    try {
        ks::ExcelProtocolSettings s = ks::LoadExcelSettings(*state);
        (void)ks::ParseExcelSettings({first, first, first});
        (void)s;
        ks::BuildExcelProtocol(
            *state, in, [&] { return ks::MakeXlsxApplication(state->documentsFolder, {}); },
            prompts);
    } catch (const ks::IoError&) {
    }
    fuzz::Remove(state->documentsFolder);
    return 0;
}
