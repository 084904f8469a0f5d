/*
 * Turns one line of a list into a polyline of nodes, each a temperature and a time in minutes. The
 * text after the first colon decides the form: with nothing there the line is isothermal,
 * otherwise it is split at semicolons and each number is found by the letter that follows it. A
 * running node index makes the end of one segment the start of the next.
 */
#include "methods/temperature_program.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/fields.h"
#include "core/numbers.h"

namespace ks {
namespace {

std::int16_t Word16(double v) {
    return static_cast<std::int16_t>(std::clamp<long long>(Rnd(v), -32768, 32767));
}

bool IsLetter(char c, char lower) {
    return c == lower || c == lower - 'a' + 'A';
}

// The number written just before the first `letter` of a segment: at most
// the four characters before it, and none of the separators that end the
// previous number ("50g-5m": 50 before "g", 5 before "m").
bool NumberBefore(std::string_view segment, char letter, double& value) {
    std::size_t at = 0;
    while (at < segment.size() && !IsLetter(segment[at], letter)) ++at;
    if (at == segment.size()) return false;
    std::size_t from = at >= 4 ? at - 4 : 0;
    for (std::size_t k = at; k > from; --k) {
        const char c = segment[k - 1];
        // A minus right after "g" is the dash between temperature and time; elsewhere it stays a
        // sign, so "-20g" gives -20. The test k - 1 > 0 keeps segment[k - 2] inside the text.
        if (c == '-' && k - 1 > 0 && (segment[k - 2] == 'g' || segment[k - 2] == 'G')) {
            from = k;
            break;
        }
        if (c == ' ' || c == '/' || c == ':' || IsLetter(c, 'g') || IsLetter(c, 'm')) {
            from = k;
            break;
        }
    }
    value = ReadReal(segment.substr(from, at - from));
    return true;
}

// The views point into `text`, which must outlive them. A trailing ";" gives an empty last
// segment.
std::vector<std::string_view> Segments(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(';', begin);
        out.push_back(text.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    return out;
}

}  // namespace

TemperatureProgram ParseTemperatureProgram(const std::string& line, double durationMinutes) {
    TemperatureProgram p;
    const std::int16_t end = Word16(std::max(durationMinutes, 0.0));
    const std::size_t colon = line.find(':');
    const std::string body =
        colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1));

    if (body.empty()) {
        // Isothermal: the second word of the line is the temperature.
        std::string word;
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) {
            const std::size_t next = line.find(' ', space + 1);
            word = line.substr(space + 1,
                               next == std::string::npos ? std::string::npos : next - space - 1);
        }
        const std::int16_t v = Word16(ReadReal(word));
        p.temperature[0] = p.temperature[1] = v;
        p.time[0] = 0;
        p.time[1] = end;
        p.n = 1;
        p.scaleMaximum = v;
        return p;
    }

    constexpr int last = kMaxTemperatureNodes - 1;
    int i = 0;
    double rate = 0;
    for (std::string_view segment : Segments(body)) {
        if (segment.find('/') != std::string_view::npos) {
            double r = 0;
            if (!NumberBefore(segment, 'g', r) || i + 1 > last) continue;
            rate = r;
            // A ramp only takes the step to the next node; its rate waits for the hold that names
            // the temperature to reach.
            ++i;
            continue;
        }
        double v = 0, h = 0;
        if (!NumberBefore(segment, 'g', v) || !NumberBefore(segment, 'm', h) || i + 1 > last)
            continue;
        const auto k = static_cast<std::size_t>(i);
        p.temperature[k] = p.temperature[k + 1] = Word16(v);
        // In "50g-5m;10g/m;250g-10m" the ramp starts at 5 and takes (250 - 50) / 10 = 20, so node
        // 2 lies at 25 and the hold ends at 35.
        if (i > 0 && rate > 0)
            p.time[k] =
                Word16(p.time[k - 1] + Rnd((p.temperature[k] - p.temperature[k - 1]) / rate));
        p.time[k + 1] = Word16(p.time[k] + h);
        rate = 0;
        ++i;
    }

    if (i == 0) {
        // Nothing usable after the label: a flat line over the recording.
        p.time[1] = end;
        p.n = 1;
        p.scaleMaximum = p.temperature[1] = p.temperature[0];
        return p;
    }
    p.n = i;
    const auto n = static_cast<std::size_t>(i);
    // A programme shorter than the recording has its last node moved to the recording's end; a
    // longer one keeps its own time.
    if (p.time[n] < durationMinutes) p.time[n] = end;
    // After a closing ramp the last node has no temperature of its own yet, so the line stays
    // flat.
    p.temperature[n] = p.temperature[n - 1];
    p.scaleMaximum = p.temperature[n];
    return p;
}

}  // namespace ks
