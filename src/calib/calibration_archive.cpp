/*
 * Turns one archive block into texts that a grid can edit, and the edited texts back into lines to
 * save. AttributesOf and ArchiveTableOf take the header and the entry lines apart, the commands
 * change row texts in place, and RewrittenHeader and ArchiveEntryLines build the new lines. The
 * rows keep no numbers beside their texts, so a command that computes parses a text and formats it
 * again, and its result carries the rounding of the grid.
 */
#include "calib/calibration_archive.h"

#include <cmath>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/numbers.h"

namespace ks {
namespace {

// List numbers count from 1, as ListLineNumber gives them. A number below 1 or past the end yields
// an empty text.
std::string ListText(const std::vector<std::string>& lines, std::string_view field) {
    const long long index = ReadInt(field);
    if (index < 1 || static_cast<std::size_t>(index) > lines.size()) return {};
    return lines[static_cast<std::size_t>(index) - 1];
}

std::string Number(long long v, int w) {
    return RightAlign(IntText(v), w);
}

}  // namespace

std::optional<int> ListOfAttributeRow(int row) {
    if (row >= 0 && row <= 3) return row;
    if (row == 10) return 4;
    return std::nullopt;
}

ArchiveBlockItem BlockItemOf(const ArchiveBlock& block, const std::string& conditionsLine,
                             const ArchiveLists& lists) {
    ArchiveBlockItem item;
    item.label = ListText(lists.Sm(), Field(block.header, 45, 4));
    item.active = ConditionsKeyOf(block.header) == ConditionsKeyOf(conditionsLine);
    return item;
}

std::string BlockStatusText(const ArchiveBlockItem& item) {
    // Deletion outranks the active mark: a block with both shows only "Del".
    if (item.deleted) return "Del";
    return item.active ? "Активна"_cp : std::string();
}

ArchiveRow ArchiveRowOf(const std::string& entryLine) {
    const CalibrationEntry e = ParseCalibrationEntry(entryLine);
    ArchiveRow row;
    // Two decimals keep whole stored times intact: 100 is shown as 1.67, and ArchiveEntryLine
    // makes 100.2 of it, which rounds back to 100.
    row.time = FixedText(e.retentionTime / 60.0, 7, 2);
    row.area = FixedText(e.response, 16, 4);
    row.concentration = FixedText(e.concentration, 12, 3);
    row.substance = e.substance;
    row.off = e.switchedOff;
    return row;
}

ArchiveTable ArchiveTableOf(const ArchiveBlock& block) {
    ArchiveTable table;
    for (const std::string& line : block.entries) {
        // Rows fill in file order until the grid is full: of 260 entries, 254 become rows and 6
        // stay raw lines that the row commands neither read nor change.
        if (table.rows.size() < static_cast<std::size_t>(kArchiveRowLimit))
            table.rows.push_back(ArchiveRowOf(line));
        else
            table.beyond.push_back(line);
    }
    return table;
}

std::string RowStatusText(const ArchiveTable& table, int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= table.rows.size()) return {};
    const ArchiveRow& r = table.rows[static_cast<std::size_t>(row)];
    if (r.deleted) return "Del";
    const bool st = row == table.standard;
    if (st && r.off) return "St Выкл"_cp;
    if (st) return "St";
    return r.off ? "Выкл"_cp : std::string();
}

void SetStandardRow(ArchiveTable& table, int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < table.rows.size()) table.standard = row;
}

std::string ArchiveEntryLine(const ArchiveRow& row) {
    std::string line = FixedText(ReadReal(row.time) * 60.0, 5, 0);
    line += ExpText(ReadReal(row.area), 17);
    line += ExpText(ReadReal(row.concentration), 17);
    line += " 1  0.00";
    line += row.substance;
    // The mark has to be the last character: the graph code recognises a switched-off entry by
    // line.back().
    if (row.off) line += '-';
    return line;
}

std::vector<std::string> ArchiveEntryLines(const ArchiveTable& table) {
    std::vector<std::string> lines;
    for (const ArchiveRow& row : table.rows)
        if (!row.deleted) lines.push_back(ArchiveEntryLine(row));
    lines.insert(lines.end(), table.beyond.begin(), table.beyond.end());
    return lines;
}

ArchiveAttributes AttributesOf(const std::string& header, const ArchiveLists& lists) {
    ArchiveAttributes a;
    a[0] = ListText(lists.lines[0], Field(header, 2, 2));
    a[1] = ListText(lists.lines[1], Field(header, 4, 2));
    a[2] = ListText(lists.lines[2], Field(header, 6, 3));
    a[3] = ListText(lists.lines[3], Field(header, 9, 4));
    for (std::size_t k = 0; k < 6; ++k) a[4 + k] = Trim(Field(header, 13 + 4 * k, 4));
    a[10] = ListText(lists.Sm(), Field(header, 45, 4));
    return a;
}

// Of equal lines the first wins, so a header that pointed at a later duplicate is rewritten with
// the earlier number. The number for an unknown text lies past the list, and ListText reads it
// back as empty.
int ListLineNumber(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return static_cast<int>(i) + 1;
    return static_cast<int>(lines.size()) + 1;
}

std::string RewrittenHeader(const std::string& oldHeader, const ArchiveAttributes& attributes,
                            const ArchiveLists& lists) {
    // The layout is positional: "#" and the widths 2, 2, 3, 4 fill characters 1..12, the six
    // numbers 13..36, the zeros 37..44 and the last list number 45..48. The old tail lands on 49
    // again only while each number fits its width.
    std::string h = "#";
    h += Number(ListLineNumber(lists.lines[0], attributes[0]), 2);
    h += Number(ListLineNumber(lists.lines[1], attributes[1]), 2);
    h += Number(ListLineNumber(lists.lines[2], attributes[2]), 3);
    h += Number(ListLineNumber(lists.lines[3], attributes[3]), 4);
    for (std::size_t k = 4; k <= 9; ++k) h += Number(ReadInt(attributes[k]), 4);
    h += "   0   0";
    h += Number(ListLineNumber(lists.Sm(), attributes[10]), 4);
    h += FieldFrom(oldHeader, 49);
    return h;
}

void AlignToStandard(ArchiveTable& table) {
    if (static_cast<std::size_t>(table.standard) >= table.rows.size()) return;
    const ArchiveRow st = table.rows[static_cast<std::size_t>(table.standard)];
    for (ArchiveRow& row : table.rows) {
        row.area = st.area;
        row.concentration = st.concentration;
    }
}

// ArchiveInputValue gives 0 for text that is no number, so refusing 0 also keeps a mistyped factor
// from wiping the value.
bool MultiplyArea(ArchiveTable& table, int row, double k) {
    if (k == 0 || row < 0 || static_cast<std::size_t>(row) >= table.rows.size()) return false;
    std::string& s = table.rows[static_cast<std::size_t>(row)].area;
    s = FixedText(ReadReal(s) * k, 16, 4);
    return true;
}

bool MultiplyConcentration(ArchiveTable& table, int row, double k) {
    if (k == 0 || row < 0 || static_cast<std::size_t>(row) >= table.rows.size()) return false;
    std::string& c = table.rows[static_cast<std::size_t>(row)].concentration;
    c = FixedText(ReadReal(c) * k, 12, 3);
    return true;
}

// Shares the total out by area: areas 1 and 3 with a total of 8 give concentrations 2 and 6.
// Deleted and switched-off rows count in the sum too, while the lines in beyond do not.
bool ProportionalConcentrations(ArchiveTable& table, double total) {
    double sum = 0;
    for (const ArchiveRow& row : table.rows) sum += ReadReal(row.area);
    // A sum of 0 would give no numbers at all: the concentrations stay.
    if (total == 0 || sum == 0 || !std::isfinite(total / sum)) return false;
    for (ArchiveRow& row : table.rows)
        row.concentration = FixedText(total * ReadReal(row.area) / sum, 12, 3);
    return true;
}

std::vector<std::string> CoefficientTexts(const ArchiveTable& table) {
    std::vector<std::string> texts;
    const auto ratio = [](const ArchiveRow& r) {
        return ReadReal(r.concentration) / ReadReal(r.area);
    };
    // Without a standard row the divisor below is 0, so the quotients come out infinite or not a
    // number and show "*". With a standard ratio of 0.5, a row of concentration 3 and area 2 shows
    // 1.5 / 0.5 = 3.00000.
    const bool haveStandard = static_cast<std::size_t>(table.standard) < table.rows.size();
    const double st =
        haveStandard ? ratio(table.rows[static_cast<std::size_t>(table.standard)]) : 0;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const double k = static_cast<int>(i) == table.standard ? 1.0 : ratio(table.rows[i]) / st;
        texts.push_back(std::isfinite(k) ? FixedText(k, 16, 5) : RightAlign("*", 16));
    }
    return texts;
}

double ArchiveInputValue(const std::string& text) {
    return ReadReal(text);
}

}  // namespace ks
