/*
 * Reads, builds and rewrites the fixed-column calibration files and derives the response table
 * from their entries. Peak rows become entry lines under a header built from the current
 * chromatogram, and that block is appended to the active file; going the other way, lines are
 * split into blocks, filtered by conditions key and converted to a common scale. Two parsers exist
 * side by side: one honours the "-" mark and reads the fields, the other keeps raw lines for
 * block-wise saves, and they may divide the same file differently. Column positions are shared
 * between the building and the parsing functions, so a width changed in one must change in the
 * other.
 */
#include "calib/calibration.h"

#include <cmath>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {
namespace {

// The mark is the very last byte: a space after the "-" leaves the line switched on. The emptiness
// test is needed because back() on an empty string is undefined.
bool EndsSwitchedOff(std::string_view line) {
    return !line.empty() && line.back() == '-';
}

// True for the closing "#" as well, so each caller has to tell that line from a real header
// itself.
bool IsHeader(std::string_view line) {
    return !line.empty() && line.front() == '#';
}

// The bytes of the active calibration file; it must exist and hold at least
// the closing "#" with its line end.
std::string ReadActiveCalibrationBytes(const WorkState& state) {
    const auto path = CalibrationPath(state, state.activeCalibrationName);
    std::error_code ec;
    // With the error code a failed query yields false instead of a filesystem exception, so
    // callers meet only IoError here.
    if (!fs::is_regular_file(path, ec))
        throw IoError("не найден файл градуировок"_cp, CpName(path));
    std::string bytes = ReadBytes(path);
    // Three bytes are "#" with CR and LF, the smallest complete file.
    if (bytes.size() < 3)
        throw IoError("файл градуировок короче 3 байт (нет строки \"#\")"_cp, CpName(path));
    return bytes;
}

}  // namespace

// The widths add up to the columns the parser reads: 1+2+2+3, four per word text, 8 and 4 make 20
// plus the texts, so seven texts end the key at character 48. The scale then takes 49..58, the
// gain code 59..60, and the two gain values 61..67.
std::string BuildCalibrationHeader(const WorkState& state) {
    const ChromatogramHeader& h = state.header;
    auto num = [](long long v, int w) { return RightAlign(IntText(v), w); };
    std::string line = "#";
    line += num(h.detectorIndex, 2);
    line += num(h.gasIndex, 2);
    line += num(h.columnIndex, 3);
    // Cut after aligning, so a long text loses its tail instead of shifting the columns; the
    // numbers have no such cut.
    for (const auto& text : h.wordTexts) line += Cut(RightAlign(text, 4), 4);
    line += "   0   0";
    line += num(h.smIndex, 4);
    line += ExpText(state.scaleFactor, 10);
    // Lands in the gain code field, so blocks written here are later converted with 4^(4-1) = 64.
    line += " 4";
    line += num(h.gainExponent, 2);
    line += num(h.gainMultiplier, 5);
    return line;
}

ConditionsKey ConditionsKeyOf(std::string_view headerLine) {
    return Cut(headerLine, kConditionsKeyLength);
}

CalibrationEntry ParseCalibrationEntry(std::string_view line) {
    CalibrationEntry e;
    e.line = std::string(line);
    e.switchedOff = EndsSwitchedOff(line);
    e.retentionTime = ReadReal(Field(line, 1, 5));
    e.response = ReadReal(Field(line, 6, 17));
    e.concentration = ReadReal(Field(line, 23, 17));
    std::string name = FieldFrom(line, 48);
    // The mark is removed before the cut to 32: done afterwards, a longer name would already have
    // lost its mark and would give up a real character. The length test makes sure the "-" lies in
    // the name and not in an earlier column.
    if (e.switchedOff && !name.empty() && line.size() >= 48) name.pop_back();
    e.substance = Cut(name, kSubstanceNameLength);
    return e;
}

CalibrationBlock ParseCalibrationHeader(std::string_view headerLine) {
    CalibrationBlock b;
    b.header = std::string(headerLine);
    b.key = ConditionsKeyOf(headerLine);
    b.scale = ReadReal(Field(headerLine, 49, 10));
    b.gainCode = static_cast<int>(ReadInt(Field(headerLine, 59, 2)));
    b.gainExponent = static_cast<int>(ReadInt(Field(headerLine, 61, 2)));
    b.gainMultiplier = static_cast<int>(ReadInt(Field(headerLine, 63, 5)));
    return b;
}

CalibrationFile ParseCalibrationFile(const std::vector<std::string>& lines) {
    CalibrationFile file;
    for (const auto& line : lines) {
        // A header switched off with "-" opens no block, so it and the lines after it join the
        // block before it, or the leading lines if there is none.
        if (IsHeader(line) && !EndsSwitchedOff(line)) {
            file.blocks.push_back(ParseCalibrationHeader(line));
        } else if (file.blocks.empty()) {
            file.leadingLines.push_back(line);
        } else {
            file.blocks.back().entries.push_back(ParseCalibrationEntry(line));
        }
    }
    // The closing line; a "#" with entries after it is kept as a block so
    // that a rewrite loses nothing.
    if (!file.blocks.empty() && file.blocks.back().header == "#" &&
        file.blocks.back().entries.empty())
        file.blocks.pop_back();
    return file;
}

// Writes the stored texts, not the parsed fields: changing an entry's response or switchedOff
// alone leaves the file as it was; its line must be changed too.
std::vector<std::string> CalibrationFileLines(const CalibrationFile& file) {
    std::vector<std::string> lines = file.leadingLines;
    for (const auto& block : file.blocks) {
        lines.push_back(block.header);
        for (const auto& entry : block.entries) lines.push_back(entry.line);
    }
    lines.emplace_back("#");
    return lines;
}

fs::path CalibrationPath(const WorkState& state, const std::string& name) {
    return Join(SettingsFolder(state), name + ".grd");
}

std::vector<std::string> ReadActiveCalibration(const WorkState& state) {
    return SplitLines(ReadActiveCalibrationBytes(state));
}

std::shared_ptr<const std::vector<std::string>> ReadActiveCalibrationLines(const WorkState& state) {
    // Read for its checks even though the shared lines are normally returned; the bytes also serve
    // as the fallback if the file disappears before the second read.
    const std::string bytes = ReadActiveCalibrationBytes(state);  // what it refuses, refused
    auto lines = SharedLinesIfExists(CalibrationPath(state, state.activeCalibrationName));
    if (!lines) return std::make_shared<const std::vector<std::string>>(SplitLines(bytes));
    return lines;
}

void WriteCalibrationFile(const WorkState& state, const std::string& name,
                          const CalibrationFile& file) {
    const fs::path folder = SettingsFolder(state);
    WriteViaScratch(CalibrationPath(state, name), folder / "z",
                    JoinLines(CalibrationFileLines(file)), Join(folder, name + ".bak"));
}

ArchiveFile ParseArchiveFile(const std::vector<std::string>& lines) {
    ArchiveFile file;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsHeader(line)) {
            // Only length decides here: "#" and "# 1" both close the file, while a longer header
            // opens a block even when it ends in "-".
            if (line.size() < 4) break;
            file.blocks.push_back({line, {}});
        } else if (file.blocks.empty()) {
            file.leadingLines.push_back(line);
        } else {
            file.blocks.back().entries.push_back(line);
        }
    }
    // The loop stopped on the closing line, which is skipped by the +1 because a save writes its
    // own. Without a closing line i equals the size and nothing trails.
    if (i < lines.size())
        file.trailingLines.assign(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end());
    return file;
}

ArchiveFile ReadArchiveFile(const WorkState& state, const std::string& name) {
    const auto path = CalibrationPath(state, name);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw IoError("не найден файл градуировок"_cp, CpName(path));
    return ParseArchiveFile(ReadLines(path));
}

// The index in `saves` counts blocks as ReadArchiveFile divides the file, not as
// ParseCalibrationFile does, since a switched-off header is a block only in the former.
void SaveCalibrationFile(const WorkState& state, const std::string& name,
                         const std::vector<BlockSave>& saves) {
    const ArchiveFile file = ReadArchiveFile(state, name);
    std::vector<std::string> lines = file.leadingLines;
    for (std::size_t b = 0; b < file.blocks.size(); ++b) {
        const ArchiveBlock& block = file.blocks[b];
        const BlockSave::How how = b < saves.size() ? saves[b].how : BlockSave::How::Copy;
        if (how == BlockSave::How::Delete) continue;
        const bool rewrite = how == BlockSave::How::Rewrite;
        lines.push_back(rewrite ? saves[b].header : block.header);
        const auto& entries = rewrite ? saves[b].entries : block.entries;
        lines.insert(lines.end(), entries.begin(), entries.end());
    }
    lines.emplace_back("#");
    lines.insert(lines.end(), file.trailingLines.begin(), file.trailingLines.end());
    const fs::path folder = SettingsFolder(state);
    WriteViaScratch(CalibrationPath(state, name), folder / "z", JoinLines(lines),
                    Join(folder, name + ".bak"));
}

std::vector<CalibrationBlock> ReadActiveBlocks(const std::vector<std::string>& lines,
                                               std::string_view key) {
    // Cutting here lets a caller pass a whole header line as the key.
    const ConditionsKey wanted = ConditionsKeyOf(key);
    std::vector<CalibrationBlock> blocks;
    bool active = false;
    for (const auto& line : lines) {
        // Tested before the header check, so a switched-off header does not touch `active` and the
        // block before it goes on.
        if (EndsSwitchedOff(line)) continue;
        if (IsHeader(line)) {
            active = ConditionsKeyOf(line) == wanted;
            if (active) blocks.push_back(ParseCalibrationHeader(line));
            continue;
        }
        // `active` becomes true only together with a push, so back() has a block to refer to.
        if (active) blocks.back().entries.push_back(ParseCalibrationEntry(line));
    }
    return blocks;
}

// For example, response 640 with scale 2 and gain code 4 gives 640 / 2 x 10 / 64 = 50. Gain code 1
// divides by 4^0 = 1.
double ConvertedResponse(double response, double scale, int gainCode) {
    if (scale == 0) scale = 1;
    const double v = response / scale * 10.0 / std::pow(4.0, gainCode - 1);
    return std::isfinite(v) ? v : 0.0;
}

// The response field grows from 17 to 23 characters, which moves everything after it by 6: the
// concentration from 23 to 29, the substance from 48 to 54. ParseResponseLine reads at those
// shifted places.
std::string ConvertEntry(std::string_view entryLine, double scale, int gainCode) {
    const double r = ReadReal(Field(entryLine, 6, 17));
    return Fit(Field(entryLine, 1, 5), 5) + ExpText(ConvertedResponse(r, scale, gainCode), 23) +
           FieldFrom(entryLine, 23);
}

ResponseEntry ParseResponseLine(std::string_view line) {
    ResponseEntry e;
    e.line = std::string(line);
    e.retentionTime = ReadReal(Field(line, 1, 5));
    e.response = ReadReal(Field(line, 6, 23));
    e.concentration = ReadReal(Field(line, 29, 17));
    e.substance = Cut(FieldFrom(line, 54), kSubstanceNameLength);
    return e;
}

fs::path ConditionsLinePath(const WorkState& state) {
    return SettingsFolder(state) / "stt.dat";
}
fs::path ResponseTablePath(const WorkState& state) {
    return SettingsFolder(state) / "grad.dat";
}

void WriteConditionsLine(const WorkState& state, const std::string& headerLine) {
    WriteLines(ConditionsLinePath(state), {headerLine}, Durability::Regenerated);
}

std::string ReadConditionsLine(const WorkState& state) {
    auto lines = ReadLinesIfExists(ConditionsLinePath(state));
    if (!lines || lines->empty()) return {};
    return lines->front();
}

void WriteResponseTable(const WorkState& state, const std::vector<std::string>& lines) {
    WriteLines(ResponseTablePath(state), lines, Durability::Regenerated);
}

ResponseTable ReadResponseTable(const WorkState& state) {
    ResponseTable table;
    auto lines = ReadLinesIfExists(ResponseTablePath(state));
    // Only a missing file is created; an existing empty one simply gives no entries.
    if (!lines) {
        // Nothing identified yet on this installation: an empty table.
        WriteResponseTable(state, {});
        return table;
    }
    for (const auto& line : *lines) table.entries.push_back(ParseResponseLine(line));
    return table;
}

// The fields take 5+17+17+8 = 47 characters, so the substance starts at 48, where
// ParseCalibrationEntry looks for it. It is written at full length; the limit of 32 applies on
// reading.
std::string CalibrationEntryLine(const WorkState& state, const CalibrationRow& row) {
    std::string line = RightAlign(IntText(Rnd(PointsToSeconds(state, row.apex))), 5);
    line += ExpText(ReadReal(row.areaText) * 6.404832, 17);
    line += ExpText(ReadReal(row.concentrationText), 17);
    line += " 1  0.00";
    line += row.substance;
    return line;
}

// Adds a new block even when one with the same key exists, and ReadActiveBlocks then returns both
// in file order. With no rows the header is still written, alone.
void AppendCalibrationBlock(WorkState& state, const std::vector<CalibrationRow>& rows) {
    std::string bytes = ReadActiveCalibrationBytes(state);
    // Drop the closing "#" line whatever its line end. A file whose last line
    // is something else keeps every byte: the new block goes after it.
    std::size_t end = bytes.size();
    if (end > 0 && bytes[end - 1] == '\n') --end;
    if (end > 0 && bytes[end - 1] == '\r') --end;
    // With "H", "E" and "#" each ended by CR LF, the size is 9 and `end` drops to 7; the search
    // finds the line feed at 5, so the last line starts at 6 and the file is cut to 6 bytes. The
    // test for 0 keeps end - 1 from wrapping round.
    const std::size_t nl = end == 0 ? std::string::npos : bytes.rfind('\n', end - 1);
    const std::size_t lastStart = nl == std::string::npos ? 0 : nl + 1;
    if (bytes.compare(lastStart, end - lastStart, "#") == 0) {
        bytes.resize(lastStart);
    } else if (!bytes.empty() && bytes.back() != '\n') {
        // An unfinished last line gets its line end first, otherwise the new header would be glued
        // to it and not be seen as a header.
        bytes += "\r\n";
    }
    std::vector<std::string> added{BuildCalibrationHeader(state)};
    for (const auto& row : rows) added.push_back(CalibrationEntryLine(state, row));
    added.emplace_back("#");
    bytes += JoinLines(added);

    // The ".bak" belongs to the archive window's save and stays until the
    // next one: an append goes through the scratch file alone.
    WriteViaScratch(CalibrationPath(state, state.activeCalibrationName),
                    SettingsFolder(state) / "z", bytes);
}

}  // namespace ks
