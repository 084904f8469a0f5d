// Calibration files "*.grd", the conditions line "stt.dat" and the response
// table "grad.dat" in the settings folder. This module owns their layouts.
//
// A calibration file is a sequence of blocks closed by the line "#". A block
// is a 67-character header line (the conditions of its chromatogram and its
// scale) followed by entry lines (time, response, concentration, substance;
// a final "-" switches an entry off).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_state.h"

namespace ks {

constexpr std::size_t kConditionsKeyLength = 48;
constexpr std::size_t kCalibrationHeaderLength = 67;
constexpr std::size_t kSubstanceNameLength = 32;

// Characters 1..48 of a header line: equal keys mean equal analysis conditions.
using ConditionsKey = std::string;

// The header line of the current chromatogram from its header values. A value
// wider than its field takes more characters (the line then shifts).
std::string BuildCalibrationHeader(const WorkState& state);

// The first 48 characters of a header line.
ConditionsKey ConditionsKeyOf(std::string_view headerLine);

// One entry line as stored, with its fields read.
struct CalibrationEntry {
    std::string line;          // as stored, the "-" mark included
    double retentionTime = 0;  // s, characters 1..5
    double response = 0;       // characters 6..22
    double concentration = 0;  // characters 23..39
    std::string substance;     // characters 48.. without the "-" mark, at most 32
    bool switchedOff = false;  // last character "-"
};

CalibrationEntry ParseCalibrationEntry(std::string_view line);

// A block: its header line, the key and scale fields read from it, its entries.
struct CalibrationBlock {
    std::string header;
    ConditionsKey key;
    double scale = 0;        // characters 49..58
    int gainCode = 0;        // 59..60
    int gainExponent = 0;    // 61..62
    int gainMultiplier = 0;  // 63..67
    std::vector<CalibrationEntry> entries;
};

// Reads the scale fields of a header line into a block with no entries.
CalibrationBlock ParseCalibrationHeader(std::string_view headerLine);

// A whole calibration file. A line ending in "-" is always an (off) entry of
// the block before it, even when it starts with "#"; lines before the first
// header are kept as they are. The closing "#" is not one of the blocks.
struct CalibrationFile {
    std::vector<std::string> leadingLines;
    std::vector<CalibrationBlock> blocks;
};

CalibrationFile ParseCalibrationFile(const std::vector<std::string>& lines);
// The lines of a file, always ending with the closing "#".
std::vector<std::string> CalibrationFileLines(const CalibrationFile& file);

// The file of a calibration name in the settings folder ("name.grd").
std::filesystem::path CalibrationPath(const WorkState& state, const std::string& name);

// Reads the lines of the active calibration file. A missing file or one
// shorter than 3 bytes (it cannot even hold the closing "#") throws IoError.
std::vector<std::string> ReadActiveCalibration(const WorkState& state);
// The same lines, shared while the file stays as it is (see
// SharedLinesIfExists).
std::shared_ptr<const std::vector<std::string>> ReadActiveCalibrationLines(const WorkState& state);

// Rewrites a calibration file of the settings folder through the scratch "z",
// keeping the old version as "name.bak".
void WriteCalibrationFile(const WorkState& state, const std::string& name,
                          const CalibrationFile& file);

// A calibration file as the archive window reads it: a header is a line
// starting with "#" and at least 4 characters long, its entries are the
// lines up to the next line starting with "#", and the first shorter "#"
// line closes the file. Lines before the first header and after the closing
// line are kept so that a save loses nothing.
struct ArchiveBlock {
    std::string header;
    std::vector<std::string> entries;  // as stored
};
struct ArchiveFile {
    std::vector<std::string> leadingLines;
    std::vector<ArchiveBlock> blocks;
    std::vector<std::string> trailingLines;  // after the closing line
};

ArchiveFile ParseArchiveFile(const std::vector<std::string>& lines);
// The calibration file `name` of the settings folder; a missing file throws
// IoError.
ArchiveFile ReadArchiveFile(const WorkState& state, const std::string& name);

// What a save does with one block of the file.
struct BlockSave {
    enum class How { Copy, Delete, Rewrite };
    How how = How::Copy;
    std::string header;                // Rewrite: the new header line
    std::vector<std::string> entries;  // Rewrite: the new entry lines
};

// Rewrites the calibration file `name` of the settings folder as the archive
// window saves it: the file is read anew and each block is copied line for
// line, skipped or rewritten as `saves` says by its index in the file (blocks
// without a say are copied), then the closing "#". The old file becomes
// "name.bak" (the old backup goes) and the new one is written through "z".
void SaveCalibrationFile(const WorkState& state, const std::string& name,
                         const std::vector<BlockSave>& saves);

// The blocks of a calibration file whose key equals `key`, in file order, each
// with its switched-on entries only. Lines ending in "-" are passed over
// whatever they hold (a header included: its entries then stay with the block
// before it); lines before the first header are ignored; the closing "#"
// matches no key.
std::vector<CalibrationBlock> ReadActiveBlocks(const std::vector<std::string>& lines,
                                               std::string_view key);

// r' = r / scale x 10 / 4^(gainCode - 1): the entry's response per unit of
// its chromatogram's scale. A scale of 0 is taken as 1 and a result that is
// not a finite number as 0, so no file ever holds an infinity.
double ConvertedResponse(double response, double scale, int gainCode);

// The response table line of an entry: its characters 1..5, r' in exponent
// form width 23, then its characters from 23 on.
std::string ConvertEntry(std::string_view entryLine, double scale, int gainCode);

// One line of "grad.dat".
struct ResponseEntry {
    std::string line;
    double retentionTime = 0;  // characters 1..5
    double response = 0;       // r', characters 6..28
    double concentration = 0;  // characters 29..45
    std::string substance;     // characters 54.., at most 32
};

ResponseEntry ParseResponseLine(std::string_view line);

// The response table: the active, switched-on entries converted to a common
// scale, one per line in file order.
struct ResponseTable {
    std::vector<ResponseEntry> entries;
};

// "stt.dat" and "grad.dat" of the settings folder.
std::filesystem::path ConditionsLinePath(const WorkState& state);
std::filesystem::path ResponseTablePath(const WorkState& state);

// Writes "stt.dat" anew with the one header line.
void WriteConditionsLine(const WorkState& state, const std::string& headerLine);
// The line of "stt.dat"; empty when the file is missing or empty.
std::string ReadConditionsLine(const WorkState& state);

// Writes "grad.dat" anew with the given lines.
void WriteResponseTable(const WorkState& state, const std::vector<std::string>& lines);
// Reads "grad.dat"; a missing file is created empty and read as empty.
ResponseTable ReadResponseTable(const WorkState& state);

// One row sent to the calibration: the peak's apex and the texts of its S, C
// and substance cells.
struct CalibrationRow {
    int apex = 0;
    std::string areaText;           // S, mV.s
    std::string concentrationText;  // C
    std::string substance;          // written unchanged, "?" included
};

// The entry line of a row: rnd(apex x W / F) width 5, S x 6.404832 and C in
// exponent form width 17, " 1  0.00", the substance.
std::string CalibrationEntryLine(const WorkState& state, const CalibrationRow& row);

// Adds one block (the current header line and one entry per row) to the
// active calibration file, before its closing "#", and closes it again. The
// file is rewritten through "z"; its ".bak" (the archive window's) is left
// alone. A missing file or one shorter than 3 bytes throws IoError.
void AppendCalibrationBlock(WorkState& state, const std::vector<CalibrationRow>& rows);

}  // namespace ks
