/*
 * Fills the markers of an HTML blank with the results of an analysis. BuildHtmlProtocol loads the
 * settings, raises the protocol number, reads the other files into ProtocolInputs and hands them
 * to HtmlProtocolLines. There PrepareProtocolValues computes sums and norm ratios once, and a Page
 * replaces the markers line by line, repeating a table row per substance where the blank asks for
 * it. A marker's meaning is the position of its name in the marker file, so the order of that file
 * and the case numbers in Page::Value have to agree.
 */
#include "protocols/html_protocol.h"

#include <algorithm>
#include <utility>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {

namespace fs = std::filesystem;

namespace {

// Returns a reference into lines or to the shared empty string, so the result must not be kept
// longer than the vector passed in.
const std::string& LineOr(const std::vector<std::string>& lines, std::size_t k) {
    static const std::string empty;
    return k < lines.size() ? lines[k] : empty;
}

std::string F3(double v) {
    return FixedText(v, 10, 3);
}

// Nine spaces and a dash make ten characters, the width F3 asks for, so a missing value lines up
// with the numbers.
const std::string& NoValue() {
    static const std::string dash = std::string(9, ' ') + "-";
    return dash;
}

// A share whose divisor is 0 has no value: shown as a missing norm is.
std::string Quotient(double a, double b) {
    return b == 0 ? NoValue() : F3(a / b);
}

// Rows named "?" or "st" get no table row of their own, but PrepareProtocolValues still counts
// them in the total. A row with an empty name is kept.
bool IsSubstanceRow(const ProtocolRow& row) {
    const std::string s = Trim(row.substance);
    return s != "?" && s != "st";
}

// The marker of a line: the text between its first "@" and the next one.
struct Marker {
    // first at npos means the line has no "@"; second alone at npos means a single "@" without a
    // partner. Replaced treats the two cases differently.
    std::size_t first = std::string::npos, second = std::string::npos;
    std::string name;
};

Marker FindMarker(std::string_view line) {
    Marker m;
    m.first = line.find('@');
    if (m.first == std::string_view::npos) return m;
    m.second = line.find('@', m.first + 1);
    // Cut to the same 16 characters as the names in ParseMarkerNames, so a longer name still finds
    // its line.
    if (m.second != std::string_view::npos)
        m.name = Cut(line.substr(m.first + 1, m.second - m.first - 1), 16);
    return m;
}

// Holds references only, so the inputs and the prepared values must outlive it.
struct Page {
    const ProtocolInputs& in;
    const ProtocolValues& v;

    // Row r (0-based) of the table, or none outside a substance block.
    std::string Value(int kind, const ProtocolRow* row, std::size_t r) const {
        const auto& ec = v.ec;
        const auto pasp = [&](int line) {
            return HtmlEscaped(in.passport[static_cast<std::size_t>(line)]);
        };
        // The kinds are line numbers from MarkerKind, counted from 1. This switch covers values
        // that are the same for the whole page; kinds that need a row fall through to the second
        // switch. An unknown name has kind 0 and ends as empty text, so its marker vanishes from
        // the line.
        switch (kind) {
            case 3:
                return F3(v.total);
            case 4:
                return RightAlign(IntText(v.exceedCount), 10);
            case 6:
                return HtmlEscaped(in.title);
            case 7:
                return HtmlEscaped(in.comment);
            case 8:
                // This text and the verdict are built by the program itself and go in unescaped,
                // unlike the title, comment, settings and passport fields.
                return v.exceedText;
            case 9:
                return v.verdictText;
            case 10:
                return HtmlEscaped(in.settings.operatorName);
            case 12:
                return HtmlEscaped(in.settings.medium);
            case 13:
                return IntText(in.settings.number);
            case 14:
                return pasp(1);
            case 15:
                return pasp(3);
            case 16:
                return pasp(4);
            case 17:
                return pasp(5);
            case 18:
                return pasp(9);
            case 19:
                return pasp(14);
            case 20:
                return F3(ec[1]);
            case 21:
                return F3(ec[2]);
            case 22:
                return Quotient(ec[1], ec[2]);
            case 23:
                return Quotient(ec[1], v.total);
            case 24:
                return Quotient(ec[2], v.total);
            case 29:
                return F3(ec[3]);
            case 30:
                return F3(ec[4]);
            case 31:
                return Quotient(ec[3], v.total);
            case 32:
                return Quotient(ec[4], v.total);
            case 33:
                return F3(ec[5]);
            case 34:
                return F3(ec[6]);
            case 35:
                return Quotient(ec[5], v.total);
            case 36:
                return Quotient(ec[6], v.total);
            case 37:
                return pasp(8);
            case 38:
                return pasp(11);
            case 39:
                return pasp(7);
            case 40:
                return pasp(10);
            case 41:
                return pasp(6);
            default:
                break;
        }
        // The row's own values have no row outside a substance block.
        if (!row) return {};
        // r is a valid index only when a row was given, so this has to stay behind the test for a
        // missing row.
        const std::optional<double>& norm = v.norm[r];
        switch (kind) {
            case 1:
                return F3(row->c);
            case 2:
                return norm ? F3(v.ratio[r]) : NoValue();
            case 5:
                return HtmlEscaped(row->substance);
            case 11:
                return norm ? F3(*norm) : NoValue();
            case 25:
                return Quotient(row->c, v.total);
            case 26:
                return F3(row->t);
            case 27:
                return FixedText(row->h, 10, 1);
            case 28:
                return FixedText(row->s, 10, 1);
            default:
                return {};
        }
    }

    // Handles the first marker of a line and copies the rest as it stands, so a second marker
    // stays visible. "<td>@C@</td>" becomes "<td>", the value and "</td>", while a lone "@" is
    // dropped: "a@b" becomes "ab". The inserted value is not searched again, so an "@" in a
    // substance name does no harm to the line.
    std::string Replaced(const std::string& line, const ProtocolRow* row, std::size_t r) const {
        const Marker m = FindMarker(line);
        if (m.first == std::string::npos) return line;
        if (m.second == std::string::npos)
            return line.substr(0, m.first) + line.substr(m.first + 1);
        return line.substr(0, m.first) + Value(MarkerKind(in.markerNames, m.name), row, r) +
               line.substr(m.second + 1);
    }

    void WriteBlock(const std::vector<std::string>& block, std::vector<std::string>& out) const {
        bool perSubstance = false;
        if (block.size() >= 2) {
            // The line after the one with "<tr>" decides: its first marker must be komp, C or pdk
            // for the block to repeat. Otherwise the block is written once without a row, and row
            // values in it come out empty.
            const Marker m = FindMarker(block[1]);
            perSubstance = m.second != std::string::npos &&
                           (m.name == "komp" || m.name == "C" || m.name == "pdk");
        }
        if (!perSubstance) {
            for (const std::string& l : block) out.push_back(Replaced(l, nullptr, 0));
            return;
        }
        // r counts skipped rows too, because norm and ratio are indexed by the position in
        // in.rows.
        for (std::size_t r = 0; r < in.rows.size(); ++r) {
            if (!IsSubstanceRow(in.rows[r])) continue;
            for (const std::string& l : block) out.push_back(Replaced(l, &in.rows[r], r));
        }
    }
};

}  // namespace

fs::path HtmlSettingsPath(const WorkState& state) {
    return state.programFolder / "prot.dat";
}

fs::path MarkerNamesPath(const WorkState& state) {
    return state.programFolder / "formu.dat";
}

fs::path HtmlProtocolPath(const WorkState& state) {
    return state.documentsFolder / "prot.htm";
}

HtmlProtocolSettings ParseHtmlSettings(const std::vector<std::string>& lines) {
    HtmlProtocolSettings s;
    s.medium = Cut(LineOr(lines, 1), kMediumLength);
    s.blank = Cut(LineOr(lines, 2), kBlankNameLength);
    const long long n = ReadInt(LineOr(lines, 3));
    // 65535 is kept, while 65536 or -1 reads as 0.
    s.number = n >= 0 && n <= 65535 ? static_cast<unsigned>(n) : 0;
    s.operatorName = Cut(LineOr(lines, 4), kOperatorLength);
    return s;
}

std::vector<std::string> HtmlSettingsLines(const HtmlProtocolSettings& s) {
    return {"v", Cut(s.medium, kMediumLength), Cut(s.blank, kBlankNameLength), IntText(s.number),
            Cut(s.operatorName, kOperatorLength)};
}

HtmlProtocolSettings LoadHtmlSettings(const WorkState& state) {
    return ParseHtmlSettings(ReadLines(HtmlSettingsPath(state)));
}

void SaveHtmlSettings(const WorkState& state, const HtmlProtocolSettings& settings) {
    WriteLines(HtmlSettingsPath(state), HtmlSettingsLines(settings));
}

// Reads the old settings first so that blank, number and operator survive the change. With no file
// they are written empty and 0, and BuildHtmlProtocol refuses to run until a blank is chosen.
void SaveCurrentMedium(const WorkState& state, const std::string& medium) {
    const auto lines = ReadLinesIfExists(HtmlSettingsPath(state));
    HtmlProtocolSettings s = ParseHtmlSettings(lines ? *lines : std::vector<std::string>{});
    s.medium = Cut(medium, kMediumLength);
    SaveHtmlSettings(state, s);
}

std::string BlankNameFromPath(std::string_view path) {
    // The whole path is searched for the lower-case folder before the upper-case one is tried; a
    // spelling such as "Doc" matches neither. The first occurrence counts, and a name of eight
    // characters, a dot and three more just fits the limit.
    for (const char* doc : {"doc", "DOC"}) {
        const std::string key = std::string(1, kPathSeparator) + doc + kPathSeparator;
        const std::size_t at = path.find(key);
        if (at != std::string_view::npos)
            return Cut(path.substr(at + key.size()), kBlankNameLength);
    }
    return {};
}

// Empty lines are kept as names, because dropping one would shift the kind of each name after it.
std::vector<std::string> ParseMarkerNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < lines.size() && k < kMarkerNameLines; ++k)
        names.push_back(Cut(lines[k], 16));
    return names;
}

int MarkerKind(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return static_cast<int>(k) + 1;
    return 0;
}

std::vector<ProtocolRow> ProtocolRowsOfGrid(const GridModel& grid) {
    std::vector<ProtocolRow> rows;
    for (std::size_t k = 1; k < grid.rows.size(); ++k) {
        const GridRow& g = grid.rows[k];
        rows.push_back({ReadReal(g[1]), ReadReal(g[2]), ReadReal(g[kGridAreaColumn]),
                        ReadReal(g[kGridConcentrationColumn]), g[kGridSubstanceColumn]});
    }
    return rows;
}

PassportFields ParsePassportFields(const std::vector<std::string>& lines) {
    PassportFields f;
    for (std::size_t line = 1; line < f.size(); ++line)
        f[line] = Field(LineOr(lines, line - 1), 29, line == 4 || line == 5 ? 64 : 8);
    return f;
}

std::string ExceedText(int count) {
    // The ending completes the Russian noun: 0 gives "веществ.", 1 "веществу." and 3 "веществам."
    const char* ending = count == 0 ? "." : count == 1 ? "у." : "ам.";
    return Cut(" превышение предельно допустимых концентраций по "_cp + IntText(count) +
                   " веществ"_cp + Cp1251(ending),
               80);
}

std::string VerdictText(int count) {
    return count > 0 ? " Превышены ПДК вредных веществ. Результаты анализа отрицательны."_cp
                     : " ПДК вредных веществ не превышены. Результаты анализа положительны."_cp;
}

// Apply it once per value: a second pass would turn "&lt;" into "&amp;lt;". Working byte by byte
// suits the single-byte CP1251 text.
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

ProtocolValues PrepareProtocolValues(const ProtocolInputs& in) {
    ProtocolValues v;
    const std::size_t n = in.rows.size();
    v.norm.assign(n, std::nullopt);
    v.ratio.assign(n, 0.0);

    // The column of the current medium, then the substances' norms in it.
    const std::vector<std::string>& lines = in.normLines;
    std::size_t k = 0;
    std::optional<std::size_t> column;
    // Runs on after a match, because k has to stop at the line starting with "-" that separates
    // media from substances. The first matching medium wins, and its line index is the norm's
    // column. Without a separator k reaches the end and no norms are read.
    for (; k < lines.size() && !(!lines[k].empty() && lines[k][0] == '-'); ++k)
        if (!column && IsCurrentMedium(lines[k], in.settings.medium)) column = k;
    if (column) {
        for (++k; k < lines.size(); ++k) {
            const std::string name = NormSubstanceName(lines[k]);
            // For a medium on the third line column is 2, so two norm fields are skipped after the
            // name and the one character behind it.
            const double norm = ReadReal(Field(
                lines[k], kNormNameLength + 1 + kNormFieldLength * *column, kNormFieldLength));
            // When a substance is listed twice the later line wins, and a norm of 0 there clears
            // an earlier one.
            for (std::size_t r = 0; r < n && r < kMaskPeaks; ++r)
                if (TrimRight(in.rows[r].substance) == name)
                    v.norm[r] = norm != 0 ? std::optional<double>(norm) : std::nullopt;
        }
    }

    for (std::size_t r = 0; r < n; ++r) {
        const double c = in.rows[r].c;
        v.total += c;
        for (int j = 1; j <= kSampleSums; ++j)
            if (AddsToSum(in.mask, static_cast<int>(r) + 1, j))
                v.ec[static_cast<std::size_t>(j)] += c;
        // A stored norm is never 0, so the division is defined. C 0.6 with norm 0.5 gives the
        // ratio 1.2 and counts as exceeded; a value equal to the norm does not. Rows without a
        // norm leave the count alone.
        if (v.norm[r]) {
            if (c > *v.norm[r]) ++v.exceedCount;
            v.ratio[r] = c / *v.norm[r];
        }
    }
    v.exceedText = ExceedText(v.exceedCount);
    v.verdictText = VerdictText(v.exceedCount);
    return v;
}

std::vector<std::string> HtmlProtocolLines(const ProtocolInputs& in,
                                           const std::vector<std::string>& blankLines) {
    const ProtocolValues values = PrepareProtocolValues(in);
    const Page page{in, values};
    std::vector<std::string> out;
    std::vector<std::string> block;
    bool inBlock = false;
    for (const std::string& line : blankLines) {
        // Only the exact text "<tr>" opens a block; a tag with attributes or in capitals is
        // treated as an ordinary line.
        if (line.find("<tr>") != std::string::npos) {
            // A row opened inside another: what the open one holds is kept,
            // written as it stands.
            if (inBlock) page.WriteBlock(std::exchange(block, {}), out);
            inBlock = true;
        }
        if (!inBlock) {
            out.push_back(page.Replaced(line, nullptr, 0));
            continue;
        }
        // Lines inside a table row are cut to 48 characters, those outside are not. The tag tests
        // use the uncut line, so a "</tr>" further right still closes the block.
        block.push_back(Cut(line, 48));
        if (line.find("</tr>") != std::string::npos) {
            page.WriteBlock(std::exchange(block, {}), out);
            inBlock = false;
        }
    }
    // A row the blank leaves open is not lost.
    if (inBlock) page.WriteBlock(block, out);
    return out;
}

bool BuildHtmlProtocol(const WorkState& state, const std::vector<ProtocolRow>& rows,
                       const std::string& comment, Prompts& prompts) {
    ProtocolInputs in;
    in.settings = LoadHtmlSettings(state);
    if (!IsPlainFileName(in.settings.blank) || in.settings.blank.empty()) {
        prompts.Warning("Бланк протокола должен быть файлом папки doc: "_cp + in.settings.blank);
        return false;
    }
    // 65535 is followed by 0, which stays in the range ParseHtmlSettings accepts. The number is
    // saved before the other files are read, so a read that fails afterwards still uses it up.
    in.settings.number = (in.settings.number + 1) % 65536;
    SaveHtmlSettings(state, in.settings);

    // The temporary vector lives to the end of the statement, which is long enough for the
    // reference LineOr returns.
    in.title = Cut(LineOr(ReadLines(state.programFolder / "tabl.txt"), 0), 80);
    in.markerNames = ParseMarkerNames(ReadLines(MarkerNamesPath(state)));
    in.normLines = ReadLines(NormTablePath(state));
    in.mask = ParseSampleSumMask(ReadLines(SampleSumMaskPath(state)));
    in.passport = ParsePassportFields(ReadLines(state.programFolder / "pasp.txt"));
    in.comment = comment;
    in.rows = rows;

    // Read before the output is written, so a missing blank leaves an earlier protocol file
    // untouched.
    const std::vector<std::string> blank = ReadLines(Join(DocFolder(state), in.settings.blank));
    std::error_code ec;
    // The error code keeps this call from throwing; its result is not examined, and the write
    // below is what needs the folder.
    fs::create_directories(state.documentsFolder, ec);
    WriteLines(HtmlProtocolPath(state), HtmlProtocolLines(in, blank));
    return true;
}

}  // namespace ks
