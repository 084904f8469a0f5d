// The calibration archive window's model: the block list of the active file,
// the entry rows of the selected block as the grid shows them, its attribute
// texts, and the commands on them. The file itself is read and written by
// calib/calibration; nothing here touches a file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "calib/calibration.h"

namespace ks {

constexpr int kArchiveBlockLimit = 128;  // blocks the list shows
constexpr int kArchiveRowLimit = 254;    // entry rows the grid shows
constexpr int kAttributeRows = 11;

// The list files the conditions are chosen from, in the order of the
// attribute rows 0..3 and 10: "detect", "gas", "kolon", "temp", "sm".
struct ArchiveLists {
    std::array<std::vector<std::string>, 5> lines;
    const std::vector<std::string>& Sm() const { return lines[4]; }
};
// The list of an attribute row with a list (0..3, 10); nullopt for the others.
std::optional<int> ListOfAttributeRow(int row);

// One line of the block list.
struct ArchiveBlockItem {
    std::string label;    // the "sm" text of header characters 45..48
    bool active = false;  // its key equals that of "stt.dat"
    bool deleted = false;
};
ArchiveBlockItem BlockItemOf(const ArchiveBlock& block, const std::string& conditionsLine,
                             const ArchiveLists& lists);
// "Активна", "Del" or empty.
std::string BlockStatusText(const ArchiveBlockItem& item);

// One row of the entry grid, its texts as shown (CP1251).
struct ArchiveRow {
    std::string time, area, concentration, substance;
    bool off = false;      // "Выкл": saved with a final "-"
    bool deleted = false;  // "Del": not saved
};

struct ArchiveTable {
    std::vector<ArchiveRow> rows;
    // Entries beyond the rows the grid can show: written back as they are.
    std::vector<std::string> beyond;
    int standard = 0;  // the standard row ("St"), from 0
};

ArchiveRow ArchiveRowOf(const std::string& entryLine);
ArchiveTable ArchiveTableOf(const ArchiveBlock& block);
// "Del", "St", "Выкл", "St Выкл" or empty.
std::string RowStatusText(const ArchiveTable& table, int row);
// Puts the standard mark on a row (a double click); a row out of range is
// ignored.
void SetStandardRow(ArchiveTable& table, int row);

// The entry line of a row: t x 60 fixed width 5 with 0 decimals, S and C in
// exponent form width 17, " 1  0.00", the name, "-" when switched off.
std::string ArchiveEntryLine(const ArchiveRow& row);
// The lines the block is saved with: its rows not marked "Del", then the
// entries beyond them.
std::vector<std::string> ArchiveEntryLines(const ArchiveTable& table);

// Attribute rows: 0 detector, 1 gas, 2 column, 3 temperature programme (list
// texts of header characters 2..3, 4..5, 6..8, 9..12), 4..9 the six numbers
// of characters 13..36, 10 the "sm" text of 45..48.
using ArchiveAttributes = std::array<std::string, kAttributeRows>;
ArchiveAttributes AttributesOf(const std::string& header, const ArchiveLists& lists);
// Line number (from 1) of the first line equal to text; not found: the
// number of lines + 1.
int ListLineNumber(const std::vector<std::string>& lines, const std::string& text);
// The header of a rewritten block: "#", the list numbers of rows 0..3, the
// numbers of rows 4..9 (width 4 each), "   0   0", the "sm" number of row
// 10 (width 4), and the old header's characters from 49 on.
std::string RewrittenHeader(const std::string& oldHeader, const ArchiveAttributes& attributes,
                            const ArchiveLists& lists);

// "M": every row takes the S and C texts of the standard row.
void AlignToStandard(ArchiveTable& table);
// "S*" / "C*": the row's S (fixed 16.4) or C (fixed 12.3) times k. False
// (nothing changed) for k = 0 or a row out of range.
bool MultiplyArea(ArchiveTable& table, int row, double k);
bool MultiplyConcentration(ArchiveTable& table, int row, double k);
// "R": C(i) = total x S(i) / sum of S, fixed 12.3. False (nothing changed)
// for a total of 0 or a sum of S of 0.
bool ProportionalConcentrations(ArchiveTable& table, double total);
// "K": (C(i) / S(i)) / (C(st) / S(st)) fixed 16.5 for every row, 1 for the
// standard row; a quotient that is no number shows "*".
std::vector<std::string> CoefficientTexts(const ArchiveTable& table);

// The input box's values: a text that is no number reads as 0.
double ArchiveInputValue(const std::string& text);

}  // namespace ks
