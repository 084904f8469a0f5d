// The HTML protocol: its settings "prot.dat", the marker names "formu.dat",
// and the page built from a blank of "doc" into "prot.htm" of the documents
// folder, its markers replaced by the values of the table shown.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "protocols/norms.h"
#include "quant/table_files.h"

namespace ks {

std::filesystem::path HtmlSettingsPath(const WorkState& state);  // "prot.dat"
std::filesystem::path MarkerNamesPath(const WorkState& state);   // "formu.dat"
std::filesystem::path HtmlProtocolPath(const WorkState& state);  // documents folder, "prot.htm"

inline constexpr std::size_t kBlankNameLength = 12;
inline constexpr std::size_t kOperatorLength = 16;

// "prot.dat": "v", the medium, the blank, the number, the operator.
struct HtmlProtocolSettings {
    std::string medium;        // currentMedium, at most 16 characters
    std::string blank;         // a file of "doc", at most 12 characters
    unsigned number = 0;       // the last protocol built, 0 to 65535
    std::string operatorName;  // at most 16 characters
    friend bool operator==(const HtmlProtocolSettings&, const HtmlProtocolSettings&) = default;
};

// Lines missing read as empty, texts cut to their lengths, a number that is
// not one (or out of range) reads as 0.
HtmlProtocolSettings ParseHtmlSettings(const std::vector<std::string>& lines);
std::vector<std::string> HtmlSettingsLines(const HtmlProtocolSettings& settings);
// A missing "prot.dat" is an IoError.
HtmlProtocolSettings LoadHtmlSettings(const WorkState& state);
void SaveHtmlSettings(const WorkState& state, const HtmlProtocolSettings& settings);
// The norm window's choice of the medium: "prot.dat" rewritten at once with
// the first 16 characters of `medium` (a missing file taken as empty).
void SaveCurrentMedium(const WorkState& state, const std::string& medium);

// The blank's name from a path the blank dialog gave: the (up to) 12
// characters after its first separator + "doc" + separator (upper-case
// "DOC" when that is absent); empty when neither is there.
std::string BlankNameFromPath(std::string_view path);

// "formu.dat": line k names marker kind k; at most 48 lines of 16 characters.
inline constexpr int kMarkerNameLines = 48;
std::vector<std::string> ParseMarkerNames(const std::vector<std::string>& lines);
// The kind a marker name selects (the first equal line, from 1); 0 for none.
int MarkerKind(const std::vector<std::string>& names, std::string_view name);

// One row of the table shown: the grid's columns 1 (t), 2 (h), 5 (S), 7 (C)
// read as numbers (0 when not one) and 8 (the substance) as it stands.
struct ProtocolRow {
    double t = 0, h = 0, s = 0, c = 0;
    std::string substance;
};
// The data rows of a grid (row 0, the headings, left out).
std::vector<ProtocolRow> ProtocolRowsOfGrid(const GridModel& grid);

// The passport fields of "pasp.txt": the text from character 29, 8
// characters of lines 1, 3, 6 to 11 and 14, 64 of lines 4 and 5.
using PassportFields = std::array<std::string, 15>;  // by line, from 1
PassportFields ParsePassportFields(const std::vector<std::string>& lines);

// What a protocol is built from, read from the files before the blank.
struct ProtocolInputs {
    HtmlProtocolSettings settings;  // the number already the new one
    std::string title;
    std::string comment;
    std::vector<std::string> markerNames;
    std::vector<std::string> normLines;  // "komp.dat"
    SampleSumMask mask{};
    PassportFields passport{};
    std::vector<ProtocolRow> rows;
};

// The values prepared for one protocol: sums, norms, ratios, exceed count.
struct ProtocolValues {
    double total = 0;
    std::array<double, kSampleSums + 1> ec{};  // EC1..EC6 from 1
    std::vector<std::optional<double>> norm;   // per row, nullopt for no norm
    std::vector<double> ratio;                 // C / norm, 0 without a norm
    int exceedCount = 0;
    std::string exceedText, verdictText;
};
ProtocolValues PrepareProtocolValues(const ProtocolInputs& in);

// The exceed and verdict texts for a count.
std::string ExceedText(int count);
std::string VerdictText(int count);

// Outside text as a value of the page: "&", "<", ">" and '"' as entities.
std::string HtmlEscaped(std::string_view text);

// The protocol's lines from the blank's lines.
std::vector<std::string> HtmlProtocolLines(const ProtocolInputs& in,
                                           const std::vector<std::string>& blankLines);

// BuildHtmlProtocol: the number in "prot.dat" raised by one and written at
// once, then "tabl.txt", "formu.dat", "komp.dat", "mask.dat", "pasp.txt" and
// the blank read and "prot.htm" written into the documents folder (made when
// missing). `rows` are the table shown, `comment` the current chromatogram's.
// A blank name that leads outside "doc" is refused before anything is
// written (false, the message said); a missing file is an IoError.
bool BuildHtmlProtocol(const WorkState& state, const std::vector<ProtocolRow>& rows,
                       const std::string& comment, Prompts& prompts);

}  // namespace ks
