/*
 * Parses a text chromatogram into a SourceRun. Each line is cut into fields, and its first two are
 * tried as time and signal; lines that fail before the data are kept as a candidate heading, and a
 * failure after the data has begun refuses the file. Once all rows are read, the heading supplies
 * the time factor and the signal unit, the times are brought to seconds, and UniformFromTimes
 * builds the samples.
 */
#include "import/text_run.h"

#include <cctype>
#include <vector>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/numbers.h"

namespace ks {

namespace {

// Empty fields are kept so that columns hold their positions: "1;;2" gives three fields, and a
// trailing separator adds an empty last one.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = line.find(separator, from);
        out.push_back(
            Trim(line.substr(from, at == std::string::npos ? std::string::npos : at - from)));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// The separator is chosen anew for each line. The comma is tried last because it may be a decimal
// mark: "0,5;1,2" splits at the semicolon and "0,5 1,2" at the blank, both giving 0.5 and 1.2.
std::vector<std::string> Fields(const std::string& line) {
    if (line.find(';') != std::string::npos) return Split(line, ';');
    if (line.find('\t') != std::string::npos) return Split(line, '\t');
    const std::string t = Trim(line);
    if (t.find(' ') != std::string::npos) {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < t.size()) {
            const std::size_t end = t.find(' ', at);
            out.push_back(t.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            // A run of blanks counts as one separator, so columns padded for alignment do not
            // yield empty fields.
            at = t.find_first_not_of(' ', end);
        }
        return out;
    }
    return Split(t, ',');
}

// A number with a decimal comma or point; quotes around it are dropped.
bool Number(std::string field, double& out) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    // A comma is read as the decimal mark, not as a thousands separator: "1,234" becomes 1.234.
    for (char& c : field)
        if (c == ',') c = '.';
    if (field.empty()) return false;
    bool ok = false;
    // `out` is overwritten even when the field is no number, so a caller may use it only after a
    // true result.
    out = ReadReal(field, &ok);
    return ok && std::isfinite(out);
}

// Only ASCII letters change; bytes from 0x80 up pass through, whatever the encoding of the text.
std::string Lower(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x80)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Has(const std::string& text, const std::string& word) {
    return text.find(word) != std::string::npos;
}

// The unit a signal heading names: the text in brackets, or its last word.
std::string HeadingUnit(const std::string& heading) {
    std::string h = Trim(heading);
    if (h.size() >= 2 && h.front() == '"' && h.back() == '"') h = h.substr(1, h.size() - 2);
    for (const char* pair : {"()", "[]"}) {
        const std::size_t open = h.rfind(pair[0]);
        const std::size_t close = h.rfind(pair[1]);
        if (open != std::string::npos && close != std::string::npos && close > open)
            return Trim(h.substr(open + 1, close - open - 1));
    }
    const std::size_t blank = h.rfind(' ');
    // Without brackets the last word counts only if it is a known unit, and it is returned as
    // spelled: "Detector mV" gives "mV", while "Signal" gives an empty unit.
    const std::string last = blank == std::string::npos ? h : h.substr(blank + 1);
    const std::string l = Lower(last);
    for (const char* known : {"v", "mv", "uv", "au", "mau", "us", "ms", "pa", "counts"})
        if (l == known) return last;
    return {};
}

// A text of the file in CP1251: converted from UTF-8 when it is UTF-8, taken
// as CP1251 otherwise (both are met in laboratory exports).
std::string AsCp1251(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of a UTF-8 sequence. One malformed or cut sequence makes
        // the whole text count as CP1251: "мВ" in CP1251 is EC C2, where EC announces three bytes
        // but only two are there, so the text is returned unchanged.
        const std::size_t n = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        if (n == 0 || i + n > text.size()) return text;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return text;
        i += n;
    }
    return Cp1251(text);
}

}  // namespace

SourceRun ReadTextRun(const std::string& bytes, const std::string& name) {
    std::vector<double> times, values;
    std::vector<std::string> heading;
    long long lineNo = 0;
    for (const std::string& raw : SplitLines(bytes)) {
        ++lineNo;
        std::string line = raw;
        // A byte order mark would otherwise stick to the first field and spoil a number or heading
        // there.
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line = line.substr(3);
        if (Trim(line).empty()) continue;
        const std::vector<std::string> f = Fields(line);
        double t = 0, v = 0;
        const bool numbers = f.size() >= 2 && Number(f[0], t) && Number(f[1], v);
        if (!numbers) {
            // Skipping a bad row inside the data would leave a hole in the signal, so the file is
            // refused with the line number instead.
            if (!times.empty())
                throw ImportRefused("Строка "_cp + IntText(lineNo) +
                                    ": нет двух чисел (время и сигнал)"_cp);
            // Each further heading line replaces the one before, so the units come from the last
            // non-blank line above the data.
            heading = f;
            continue;
        }
        times.push_back(t);
        values.push_back(v);
    }
    if (times.empty())
        throw ImportRefused("В файле нет двух числовых столбцов (время и сигнал)"_cp);
    double unit = 1;
    SourceRun run;
    if (heading.size() >= 2) {
        // Uppercasing in CP1251 lets one comparison cover either case of Latin and Cyrillic
        // headings. A time of 0.5 under "Time (min)" becomes 30 s.
        const std::string time = UpperCp(AsCp1251(heading[0]));
        if (Has(time, "MIN") || Has(time, "МИН"_cp))
            unit = 60;
        else if (Has(time, "MS") || Has(time, "МС"_cp))
            unit = 0.001;
        run.unit = AsCp1251(HeadingUnit(heading[1]));
    }
    for (double& t : times) t *= unit;
    // This must follow the scaling, since the interval is taken from these times. A point number
    // in its refusal counts data rows from 1, not lines of the file.
    UniformFromTimes(times, values, run);
    run.minutes = unit == 60;
    run.sampleName = name;
    return run;
}

SourceRun ReadTextRunFile(const std::filesystem::path& path) {
    return ReadTextRun(ReadBytes(path), CpName(path.stem()));
}

}  // namespace ks
