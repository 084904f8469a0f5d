// The spreadsheet protocol: its settings "protex.dat", the value block of the
// journal blank "zkl" and of every other blank, and the calls it makes on the
// spreadsheet through our own small automation layer (SpreadsheetApplication),
// in the order the protocol makes them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "protocols/html_protocol.h"

namespace ks {

std::filesystem::path ExcelSettingsPath(const WorkState& state);  // "protex.dat"

// "protex.dat": the blank, the number (the journal's next row), the operator.
struct ExcelProtocolSettings {
    std::string blank;         // a file of "doc", at most 12 characters
    unsigned number = 0;       // 0 to 65535
    std::string operatorName;  // at most 16 characters, kept, not written
    friend bool operator==(const ExcelProtocolSettings&, const ExcelProtocolSettings&) = default;
};
ExcelProtocolSettings ParseExcelSettings(const std::vector<std::string>& lines);
std::vector<std::string> ExcelSettingsLines(const ExcelProtocolSettings& settings);
ExcelProtocolSettings LoadExcelSettings(const WorkState& state);  // missing: IoError
void SaveExcelSettings(const WorkState& state, const ExcelProtocolSettings& settings);

// One cell of the value block: empty, an integer, a real or a text (CP1251).
using SheetValue = std::variant<std::monostate, long long, double, std::string>;
struct ValueBlock {
    int top = 1, left = 1;                      // the top-left cell, from 1
    std::vector<std::vector<SheetValue>> rows;  // R rows of K cells
};

// The words after "№" of a comment: what follows the first "№" and the one
// character after it (the comment from its second character when it has no
// "№"), cut at single blanks; word k from 1, empty past the last.
std::string WordAfterNumberSign(std::string_view comment, int k);

// The journal blank: its name without the extension is "zkl" (any case).
bool IsJournalBlank(std::string_view blank);

// What the block is made of: the peaks of the table (name and the grid's
// numbers) and the current chromatogram.
struct SpreadsheetInputs {
    std::vector<ProtocolRow> peaks;  // peak c is peaks[c - 1]
    std::string fileName;            // as the state keeps it
    std::string comment;
    std::string fileDate;  // "ДД.ММ.ГГГГ"
};
// One record at (number, 3): words 1, the comment's first character, word
// 2, the date, word 4 as a number, then the concentrations of the peaks that
// are not "st", one column each (the record widens past 8 of them).
ValueBlock JournalBlock(const SpreadsheetInputs& in, int row);
// At (3, 1), R = peaks + 4, K = 6: per peak not "st" nor "?" its number, name,
// t, h, S, C; an empty row; the file name, a blank and the date; the comment.
ValueBlock GenericBlock(const SpreadsheetInputs& in);

// The peaks of the protocol: the count and names of the peak table, the
// numbers of grid row c (zeros where the grid has no such row).
std::vector<ProtocolRow> SpreadsheetPeaks(const PeakTable& peaks, const GridModel& grid);

// The date of a file in the short date form; empty when it has none.
std::string ShortFileDate(const std::filesystem::path& file);

// Our automation layer: the calls of the protocol, as the spreadsheet
// application's automation publishes them. Handles stand for its objects.
class SpreadsheetApplication {
  public:
    virtual ~SpreadsheetApplication() = default;
    virtual void EnableEvents(bool on) = 0;
    // WorkBooks.Add(blank): a new workbook from the blank.
    virtual int WorkBooksAdd(const std::filesystem::path& blank) = 0;
    // Workbook.WorkSheets(item).
    virtual int WorkSheets(int workbook, int item) = 0;
    struct CellRef {
        int sheet = 0, row = 0, column = 0;
    };
    CellRef Cells(int sheet, int row, int column) const { return {sheet, row, column}; }
    // Range(first, last).Value = block.
    virtual void SetRangeValue(CellRef first, CellRef last, const ValueBlock& block) = 0;
    virtual void Visible(bool on) = 0;
};

// Thrown by a starter whose application cannot start for a reason the
// analyst is told (CP1251).
class SpreadsheetUnavailable : public std::runtime_error {
  public:
    explicit SpreadsheetUnavailable(const std::string& message) : std::runtime_error(message) {}
};

// Starts the application (nullptr when it cannot be started).
using SpreadsheetStarter = std::function<std::unique_ptr<SpreadsheetApplication>()>;

// The blank as the spreadsheet reads it: a "*.xls" blank is looked for
// converted beside it ("*.xlsx"), converted once by LibreOffice when that is
// installed, and otherwise refused (nullopt, the message said).
std::optional<std::filesystem::path> SpreadsheetBlankPath(const WorkState& state,
                                                          const std::string& blank,
                                                          Prompts& prompts);

// BuildExcelProtocol: "protex.dat" read; the application started; for the
// journal the number raised and written back at once; the workbook made from
// the blank, the block placed, the application made visible. Returns false
// with a message when the blank is refused or the application cannot start.
bool BuildExcelProtocol(const WorkState& state, const SpreadsheetInputs& in,
                        const SpreadsheetStarter& start, Prompts& prompts);

}  // namespace ks
