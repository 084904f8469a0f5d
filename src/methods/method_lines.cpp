/*
 * Turns processing parameters into 13 text lines and back, a line's position being the only thing
 * that says which field it holds. Reading clamps coded values silently, so a caller that wants to
 * refuse a bad file has to run the range check on the raw lines itself.
 */
#include <algorithm>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/numbers.h"
#include "methods/methods.h"

namespace ks {

// The order here is the format: moving an entry means changing the case numbers in
// ParseMethodLines and the line numbers in kCoded too.
std::vector<std::string> MethodLines(const ProcessingParameters& p) {
    return {
        IntText(p.filterTimeConstant),
        IntText(p.filterTimeConstant),
        ExpText(p.tolerance),
        IntText(static_cast<int>(p.markingMethod)),
        ExpText(p.upMin),
        IntText(static_cast<int>(p.criterion)),
        IntText(p.referencePeak),
        IntText(static_cast<int>(p.quantMethod)),
        ExpText(p.standardA),
        Cut(p.referenceSubstance, 32),
        IntText(p.standardPeak),
        IntText(static_cast<int>(p.areaMethod)),
        ExpText(p.standardB),
    };
}

// Returns how many lines were taken, the skipped second one included. With fewer than 13 lines the
// later fields of p keep their values; lines past the 13th are ignored.
int ParseMethodLines(const std::vector<std::string>& lines, ProcessingParameters& p) {
    const int n = static_cast<int>(std::min<std::size_t>(lines.size(), 13));
    auto peakNumber = [](const std::string& t) {
        const long long v = ReadInt(t);
        return static_cast<int>(std::clamp<long long>(v, 1, kMaxPeaks));
    };
    for (int i = 0; i < n; ++i) {
        const std::string& t = lines[i];
        switch (i + 1) {
            case 1:
                // Clamped before narrowing, so 40000 becomes 32767 instead of wrapping to a
                // negative number.
                p.filterTimeConstant =
                    static_cast<std::int16_t>(std::clamp<long long>(ReadInt(t), -32768, 32767));
                break;
            case 2:
                break;  // repeat of line 1
            case 3:
                p.tolerance = ReadReal(t);
                break;
            case 4:
                p.markingMethod =
                    static_cast<MarkingMethod>(std::clamp<long long>(ReadInt(t), 0, 4));
                break;
            case 5:
                p.upMin = ReadReal(t);
                break;
            case 6:
                p.criterion = static_cast<IdentCriterion>(std::clamp<long long>(ReadInt(t), 0, 1));
                break;
            case 7:
                p.referencePeak = peakNumber(t);
                break;
            case 8:
                p.quantMethod = static_cast<QuantMethod>(std::clamp<long long>(ReadInt(t), 0, 1));
                break;
            case 9:
                p.standardA = ReadReal(t);
                break;
            case 10:
                p.referenceSubstance = Cut(t, 32);
                break;
            case 11:
                p.standardPeak = peakNumber(t);
                break;
            case 12:
                p.areaMethod = static_cast<AreaMethod>(std::clamp<long long>(ReadInt(t), 0, 1));
                break;
            case 13:
                p.standardB = ReadReal(t);
                break;
        }
    }
    return n;
}

// Gives the 1-based number of the first coded line outside its range, or 0 when there is none. A
// peak number of 0 passes here, though ParseMethodLines raises it to 1.
int OutOfRangeMethodLine(const std::vector<std::string>& lines) {
    // Line and largest code of every coded line; each starts at 0.
    static constexpr struct {
        std::size_t line;
        long long last;
    } kCoded[] = {{4, 4}, {6, 1}, {7, kMaxPeaks}, {8, 1}, {11, kMaxPeaks}, {12, 1}};
    for (const auto& c : kCoded) {
        // Stopping at the first absent line is right only while kCoded stays in ascending line
        // order.
        if (c.line > lines.size()) break;
        const long long v = ReadInt(lines[c.line - 1]);
        if (v < 0 || v > c.last) return static_cast<int>(c.line);
    }
    return 0;
}

// Builds the error for the caller to throw; fileLine is printed as given.
IoError BadValueError(int fileLine, const std::string& file, const std::string& text) {
    return IoError("Неверное значение в строке "_cp + IntText(fileLine) + " файла "_cp + file +
                   ": " + Trim(text));
}

}  // namespace ks
