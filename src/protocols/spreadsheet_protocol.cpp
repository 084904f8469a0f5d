/*
 * Puts the results of a chromatogram into a workbook made from a blank. BuildExcelProtocol drives
 * the work: it loads the settings, finds the blank, starts the application, builds one ValueBlock
 * and hands it over with its corner cells. The blank's name decides between a single journal
 * record, whose row is a counter kept in the settings, and a list of peaks at a fixed place. The
 * checks that return false come before the counter is saved, so such a refusal uses up no row.
 */
#include "protocols/spreadsheet_protocol.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {

namespace fs = std::filesystem;

namespace {

// Lets a short settings file read as if its missing lines were empty. The result may refer into
// lines and must not outlive it.
const std::string& LineOr(const std::vector<std::string>& lines, std::size_t k) {
    static const std::string empty;
    return k < lines.size() ? lines[k] : empty;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Stem(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Only the name is lowered, so ext has to be given in lower case.
bool EndsWithLower(std::string_view name, std::string_view ext) {
    const std::string l = Lower(name);
    return l.size() >= ext.size() && l.compare(l.size() - ext.size(), ext.size(), ext) == 0;
}

bool IsStandard(const ProtocolRow& p) {
    return Trim(p.substance) == "st";
}

// A program on the search path.
bool Installed(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest = path;
    // Splits PATH at the colons. Empty entries are skipped, and the last entry, with no colon
    // after it, leaves through the break.
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        std::error_code ec;
        if (!dir.empty() && fs::is_regular_file(fs::path(dir) / program, ec)) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

// Inside single quotes the shell takes everything literally except the quote itself, so a quote
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuoted(const fs::path& p) {
    std::string out = "'";
    for (const char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

fs::path ExcelSettingsPath(const WorkState& state) {
    return state.programFolder / "protex.dat";
}

ExcelProtocolSettings ParseExcelSettings(const std::vector<std::string>& lines) {
    ExcelProtocolSettings s;
    s.blank = Cut(LineOr(lines, 0), kBlankNameLength);
    const long long n = ReadInt(LineOr(lines, 1));
    // An out-of-range number becomes 0, which BuildExcelProtocol refuses as a journal row.
    s.number = n >= 0 && n <= 65535 ? static_cast<unsigned>(n) : 0;
    s.operatorName = Cut(LineOr(lines, 2), kOperatorLength);
    return s;
}

std::vector<std::string> ExcelSettingsLines(const ExcelProtocolSettings& s) {
    return {Cut(s.blank, kBlankNameLength), IntText(s.number),
            Cut(s.operatorName, kOperatorLength)};
}

ExcelProtocolSettings LoadExcelSettings(const WorkState& state) {
    return ParseExcelSettings(ReadLines(ExcelSettingsPath(state)));
}

void SaveExcelSettings(const WorkState& state, const ExcelProtocolSettings& settings) {
    WriteLines(ExcelSettingsPath(state), ExcelSettingsLines(settings));
}

std::string WordAfterNumberSign(std::string_view comment, int k) {
    const char sign = static_cast<char>(0xB9);  // "№" in CP1251
    const std::size_t at = comment.find(sign);
    std::string_view rest;
    if (at == std::string_view::npos)
        rest = comment.size() > 1 ? comment.substr(1) : std::string_view();
    else
        rest = at + 2 <= comment.size() ? comment.substr(at + 2) : std::string_view();
    // Each pass drops one word and one blank, so two blanks in a row enclose an empty word. For
    // "7№ 12 ab" the rest is "12 ab": word 1 is "12", word 2 is "ab", word 3 is empty.
    for (int i = 1;; ++i) {
        const std::size_t blank = rest.find(' ');
        if (i == k) return std::string(rest.substr(0, blank));
        if (blank == std::string_view::npos) return {};
        rest.remove_prefix(blank + 1);
    }
}

bool IsJournalBlank(std::string_view blank) {
    return Lower(Stem(blank)) == "zkl";
}

ValueBlock JournalBlock(const SpreadsheetInputs& in, int row) {
    ValueBlock b;
    b.top = row;
    b.left = 3;
    // These five cells take columns 3 to 7, so concentrations start at column 8. Ten of them make
    // 15 cells, ending at column 17.
    std::vector<SheetValue> r = {WordAfterNumberSign(in.comment, 1), Cut(in.comment, 1),
                                 WordAfterNumberSign(in.comment, 2), in.fileDate,
                                 ReadReal(WordAfterNumberSign(in.comment, 4))};
    for (const ProtocolRow& p : in.peaks)
        if (!IsStandard(p)) r.emplace_back(p.c);
    // Room for 8 concentrations at least, as the journal is laid out.
    if (r.size() < 13) r.resize(13);
    b.rows.push_back(std::move(r));
    return b;
}

ValueBlock GenericBlock(const SpreadsheetInputs& in) {
    ValueBlock b;
    b.top = 3;
    b.left = 1;
    // The row count depends on the number of peaks, not on how many are skipped. Three peaks, one
    // of them "st", give 7 rows: two peaks, an empty row, the file line, the comment and two empty
    // rows.
    b.rows.assign(in.peaks.size() + 4, std::vector<SheetValue>(6));
    std::size_t r = 0;
    for (std::size_t c = 0; c < in.peaks.size(); ++c) {
        const ProtocolRow& p = in.peaks[c];
        const std::string name = Trim(p.substance);
        if (name == "st" || name == "?") continue;
        // c + 1 is the number in the peak table, so skipped peaks leave gaps in the numbering.
        b.rows[r++] = {static_cast<long long>(c + 1), TrimRight(p.substance), p.t, p.h, p.s, p.c};
    }
    ++r;
    b.rows[r++][0] = in.fileName + " " + in.fileDate;
    b.rows[r][0] = in.comment;
    return b;
}

std::vector<ProtocolRow> SpreadsheetPeaks(const PeakTable& peaks, const GridModel& grid) {
    const std::vector<ProtocolRow> shown = ProtocolRowsOfGrid(grid);
    std::vector<ProtocolRow> out;
    // The peak table is indexed from 1, the rows of the grid from 0.
    for (int c = 1; c <= peaks.markCount; ++c) {
        ProtocolRow r = static_cast<std::size_t>(c) <= shown.size()
                            ? shown[static_cast<std::size_t>(c - 1)]
                            : ProtocolRow{};
        r.substance = peaks[static_cast<std::size_t>(c)].substance;
        out.push_back(std::move(r));
    }
    return out;
}

std::string ShortFileDate(const fs::path& file) {
    const auto date = FileDate(file);
    if (!date) return {};
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before the C functions take it.
    const std::time_t tt =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(*date));
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%d.%m.%Y", &tm);
    return buf;
}

std::optional<fs::path> SpreadsheetBlankPath(const WorkState& state, const std::string& blank,
                                             Prompts& prompts) {
    if (blank.empty() || !IsPlainFileName(blank)) {
        prompts.Warning("Бланк протокола должен быть файлом папки doc: "_cp + blank);
        return std::nullopt;
    }
    const fs::path path = Join(DocFolder(state), blank);
    if (!EndsWithLower(blank, ".xls")) return path;
    const fs::path converted = Join(DocFolder(state), Stem(blank) + ".xlsx");
    std::error_code ec;
    // An existing copy is taken without comparing dates, so a changed .xls has no effect until the
    // old .xlsx is removed.
    if (fs::is_regular_file(converted, ec)) return converted;
    if (!fs::is_regular_file(path, ec)) throw IoError("не найден файл"_cp, CpName(path));
    for (const char* office : {"soffice", "libreoffice"}) {
        if (!Installed(office)) continue;
        const std::string command =
            std::string(office) + " --headless --convert-to xlsx --outdir " +
            ShellQuoted(DocFolder(state)) + " " + ShellQuoted(path) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0 && fs::is_regular_file(converted, ec))
            return converted;
        // The second name is tried when the first is not installed, not when its conversion
        // failed.
        break;
    }
    prompts.Warning("Бланк "_cp + blank +
                    " в формате XLS: сохраните его в формате XLSX (или установите LibreOffice, "
                    "который преобразует его сам)"_cp);
    return std::nullopt;
}

bool BuildExcelProtocol(const WorkState& state, const SpreadsheetInputs& in,
                        const SpreadsheetStarter& start, Prompts& prompts) {
    ExcelProtocolSettings settings = LoadExcelSettings(state);
    const std::optional<fs::path> blank = SpreadsheetBlankPath(state, settings.blank, prompts);
    if (!blank) return false;
    // Started before the journal's number is taken: a refusal writes nothing.
    std::unique_ptr<SpreadsheetApplication> app;
    try {
        app = start ? start() : nullptr;
    } catch (const SpreadsheetUnavailable& e) {
        prompts.Warning(e.what());
        return false;
    }
    if (!app) {
        prompts.Warning("Не удалось запустить программу электронных таблиц"_cp);
        return false;
    }
    const bool journal = IsJournalBlank(settings.blank);
    ValueBlock block;
    if (journal) {
        // Row 0 does not exist: the heading is not written over either.
        if (settings.number < 1) {
            prompts.Warning("Номер записи журнала должен быть не меньше 1"_cp);
            return false;
        }
        block = JournalBlock(in, static_cast<int>(settings.number));
        // 65535 is followed by 0, which the check above refuses until a new number is set. Saving
        // before the workbook is made means that a later failure skips a row instead of using it
        // twice.
        settings.number = (settings.number + 1) % 65536;
        SaveExcelSettings(state, settings);
    } else {
        block = GenericBlock(in);
    }
    app->EnableEvents(false);
    const int book = app->WorkBooksAdd(*blank);
    const int sheet = app->WorkSheets(book, 1);
    const int rows = static_cast<int>(block.rows.size());
    // The first row gives the width, so a block must be rectangular, as both builders make it. A
    // generic block of 7 rows and 6 columns fills cells (3, 1) to (9, 6).
    const int columns = rows ? static_cast<int>(block.rows[0].size()) : 0;
    app->SetRangeValue(app->Cells(sheet, block.top, block.left),
                       app->Cells(sheet, block.top + rows - 1, block.left + columns - 1), block);
    app->Visible(true);
    return true;
}

}  // namespace ks
