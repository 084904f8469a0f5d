/*
 * Keeps two fixed-column text tables of the program folder: norms per substance and medium, and
 * flags per peak and sum. Loading parses lines into a NormTable or SampleSumMask, the edit
 * functions change the NormTable in memory, and nothing reaches the disk until the caller saves.
 * Cells belong to media by position, so an edit of the media must shift the cells of each row too.
 * EnsureProtocolTables has to run before the first load when the files may be missing.
 */
#include "protocols/norms.h"

#include <algorithm>

#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {

namespace fs = std::filesystem;

fs::path NormTablePath(const WorkState& state) {
    return state.programFolder / "komp.dat";
}

fs::path SampleSumMaskPath(const WorkState& state) {
    return state.programFolder / "mask.dat";
}

NormTable ParseNormTable(const std::vector<std::string>& lines) {
    NormTable t;
    std::size_t k = 0;
    // The line starting with '-' ends the media, and ++k below steps over it. Without such a line
    // k runs past the end and the table gets no rows.
    for (; k < lines.size(); ++k) {
        if (!lines[k].empty() && lines[k][0] == '-') break;
        t.media.push_back(lines[k]);
    }
    for (++k; k < lines.size(); ++k) {
        NormRow row;
        row.name = TrimRight(Field(lines[k], 1, kNormNameLength));
        // Field counts from 1: after a name of 24 characters the norms start at 25, 35, 45 and so
        // on.
        for (std::size_t j = 0; j < t.media.size(); ++j)
            row.norms.push_back(Trim(
                Field(lines[k], kNormNameLength + 1 + kNormFieldLength * j, kNormFieldLength)));
        t.rows.push_back(std::move(row));
    }
    return t;
}

std::vector<std::string> NormTableLines(const NormTable& table) {
    std::vector<std::string> lines = table.media;
    lines.push_back(std::string(13, '-'));
    for (const NormRow& row : table.rows) {
        std::string line = Fit(row.name, kNormNameLength);
        for (std::size_t j = 0; j < table.media.size(); ++j) {
            bool ok = false;
            // A row may have fewer cells than there are media. A missing one is written as blanks,
            // which keeps the later columns in place.
            const double v = j < row.norms.size() ? ReadReal(row.norms[j], &ok) : 0;
            line += ok && v != 0 ? FixedText(v, 10, 3) : std::string(kNormFieldLength, ' ');
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void EnsureProtocolTables(const WorkState& state) {
    std::error_code ec;
    if (!fs::exists(NormTablePath(state), ec))
        WriteLines(NormTablePath(state), NormTableLines(NormTable{}));
    if (!fs::exists(SampleSumMaskPath(state), ec))
        WriteLines(SampleSumMaskPath(state), std::vector<std::string>(kMaskPeaks, std::string()));
}

NormTable LoadNormTable(const WorkState& state) {
    return ParseNormTable(ReadLines(NormTablePath(state)));
}

void SaveNormTable(const WorkState& state, const NormTable& table) {
    WriteLines(NormTablePath(state), NormTableLines(table));
}

std::string NormSubstanceName(std::string_view line) {
    return TrimRight(Field(line, 1, kNormNameLength));
}

bool IsCurrentMedium(std::string_view mediumLine, std::string_view currentMedium) {
    return mediumLine == currentMedium || Cut(mediumLine, kMediumLength) == currentMedium;
}

bool AddMedium(NormTable& table, const std::string& name) {
    table.media.push_back(name);
    for (NormRow& row : table.rows) row.norms.resize(table.media.size());
    return true;
}

bool DeleteMedium(NormTable& table, const std::string& name, std::string& newCurrent) {
    const auto it = std::find(table.media.begin(), table.media.end(), name);
    if (it == table.media.end()) return false;
    const auto j = static_cast<std::size_t>(it - table.media.begin());
    table.media.erase(it);
    for (NormRow& row : table.rows) {
        // The medium is already erased, so size() + 1 is the old count. Resizing to it first makes
        // j a valid index even in a row that was shorter.
        row.norms.resize(table.media.size() + 1);
        row.norms.erase(row.norms.begin() + static_cast<std::ptrdiff_t>(j));
    }
    // With media A, B, C: deleting B gives A, while deleting A leaves B, C and gives C.
    if (j > 0)
        newCurrent = table.media[j - 1];
    else if (table.media.size() > 1)
        newCurrent = table.media[1];
    else if (!table.media.empty())
        newCurrent = table.media[0];
    else
        newCurrent.clear();
    newCurrent = Cut(newCurrent, kMediumLength);
    return true;
}

void InsertSubstance(NormTable& table, std::size_t at, const std::string& name) {
    NormRow row{name, std::vector<std::string>(table.media.size())};
    at = std::min(at, table.rows.size());
    table.rows.insert(table.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
}

bool DeleteSubstance(NormTable& table, std::size_t at) {
    if (at >= table.rows.size()) return false;
    table.rows.erase(table.rows.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

std::string SubstanceQuestionName(std::string_view name) {
    return std::string(name.substr(0, name.find(' ')));
}

SampleSumMask ParseSampleSumMask(const std::vector<std::string>& lines) {
    SampleSumMask m;
    // Fitting each line to six characters is what lets AddsToSum index a line without checking its
    // length.
    for (int k = 0; k < kMaskPeaks; ++k)
        m[static_cast<std::size_t>(k)] = Fit(
            static_cast<std::size_t>(k) < lines.size() ? lines[static_cast<std::size_t>(k)] : "",
            kSampleSums);
    return m;
}

SampleSumMask LoadSampleSumMask(const WorkState& state) {
    return ParseSampleSumMask(ReadLines(SampleSumMaskPath(state)));
}

void SaveSampleSumMask(const WorkState& state, const SampleSumMask& mask) {
    std::vector<std::string> lines;
    for (const std::string& l : mask) lines.push_back(Fit(l, kSampleSums));
    WriteLines(SampleSumMaskPath(state), lines);
}

bool AddsToSum(const SampleSumMask& mask, int peak, int sum) {
    // Peak 2 and sum 3 read mask[1][2]. Numbers outside the mask add nothing.
    if (peak < 1 || peak > kMaskPeaks || sum < 1 || sum > kSampleSums) return false;
    return mask[static_cast<std::size_t>(peak - 1)][static_cast<std::size_t>(sum - 1)] == '1';
}

}  // namespace ks
