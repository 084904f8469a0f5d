#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ks {
namespace {

long long ClampToLongLong(double v) {
    if (std::isnan(v)) return 0;
    constexpr double kMax = 9.2233720368547748e18;  // just below 2^63
    if (v >= kMax) return std::numeric_limits<long long>::max();
    if (v <= -kMax) return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

std::string_view TrimBlanks(std::string_view t) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    return t;
}

// x with d decimals as std::to_chars writes it (the exact binary value
// rounded, ties to even), by a scaled integer where that is sure to give the
// same digits: the scaled value far from a tie and small enough to be exact
// as an integer. False where it is not sure; the caller formats it then.
bool FastFixed(double x, int d, char* out, std::size_t& length) {
    static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (d < 0 || d > 9) return false;
    const double magnitude = std::fabs(x);
    const double scaled = magnitude * kPow10[d];
    if (!(scaled < 1e15)) return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;  // exact
    // The product is within half a unit in the last place of the exact one;
    // keep well clear of a tie.
    if (std::fabs(fraction - 0.5) <= scaled * 1e-15 + 1e-300) return false;
    unsigned long long q = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q != 0);
    while (n < d + 1) digits[n++] = '0';
    std::size_t k = 0;
    if (std::signbit(x)) out[k++] = '-';
    for (int i = n - 1; i >= 0; --i) {
        out[k++] = digits[i];
        if (i == d && d > 0) out[k++] = '.';
    }
    length = k;
    return true;
}

}  // namespace

// Large values and NaN (which fails both comparisons of the inline part).
long long RndBeyond(double x) {
    return ClampToLongLong(std::nearbyint(x));
}

long long Trunc(double x) {
    return ClampToLongLong(std::trunc(x));
}

std::int16_t ClampTrunc16(double x) {
    if (std::isnan(x)) return 0;
    if (x <= -32768.0) return -32768;
    if (x >= 32767.0) return 32767;
    return static_cast<std::int16_t>(std::trunc(x));
}

std::string RightAlign(std::string_view text, int w) {
    std::string out;
    if (w > 0 && text.size() < static_cast<std::size_t>(w)) out.assign(w - text.size(), ' ');
    out += text;
    return out;
}

std::string LeftAlign(std::string_view text, int w) {
    std::string out(text);
    if (w > 0 && out.size() < static_cast<std::size_t>(w)) out.append(w - out.size(), ' ');
    return out;
}

std::string FixedText(double x, int w, int d) {
    if (d < 0) d = 0;
    if (!std::isfinite(x)) return RightAlign(std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf"), w);
    char buf[400];
    if (std::size_t n = 0; FastFixed(x, d, buf, n)) return RightAlign(std::string_view(buf, n), w);
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, d);
    if (res.ec != std::errc()) return RightAlign("*", w);
    return RightAlign(std::string_view(buf, res.ptr - buf), w);
}

std::string ExpText(double x, int w) {
    const int digits = std::max(1, w - 9);
    if (!std::isfinite(x)) return RightAlign(std::isnan(x) ? "Nan" : (x < 0 ? "-Inf" : "+Inf"), w);
    char buf[128];
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, digits);
    std::string_view s(buf, res.ptr - buf);  // d.ddde+XX
    const auto e = s.find('e');
    std::string out;
    out += std::signbit(x) ? '-' : ' ';
    out += s.substr(0, e);
    out += 'E';
    out += s[e + 1];
    const int expo = std::atoi(std::string(s.substr(e + 2)).c_str());
    char eb[8];
    auto er = std::to_chars(eb, eb + sizeof eb, expo);
    std::string ed(eb, er.ptr - eb);
    out += std::string(ed.size() < 4 ? 4 - ed.size() : 0, '0') + ed;
    return RightAlign(out, w);
}

std::string IntText(long long v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr - buf);
}

double ReadReal(std::string_view text, bool* ok) {
    const std::string_view t = TrimBlanks(text);
    // Accepted: [+-] digits [. digits] [(e|E) [+-] digits], with a digit
    // somewhere in the mantissa ("5", "5.", ".5"). Nothing else.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t mant = i;
    bool digit = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digit = true;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digit = true;
    }
    if (digit && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t ed = j;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
        if (j > ed)
            i = j;
        else
            digit = false;  // "1e" is not a number
    }
    if (!digit || i != t.size()) {
        if (ok) *ok = false;
        return 0.0;
    }
    // from_chars takes neither a leading '+' nor a bare trailing '.'.
    std::string clean(t.substr(t[0] == '+' ? 1 : 0));
    double v = 0.0;
    auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow gives the signed infinity's neighbour; underflow gives 0.
        const bool neg = mant < t.size() && t[0] == '-';
        const bool big = clean.find_first_of("eE") != std::string::npos &&
                         std::atoi(clean.c_str() + clean.find_first_of("eE") + 1) > 0;
        v = big ? (neg ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max())
                : 0.0;
    } else if (res.ec != std::errc() || res.ptr != clean.data() + clean.size()) {
        // "5." is taken by from_chars as "5" with the dot left over.
        if (!(res.ec == std::errc() && res.ptr + 1 == clean.data() + clean.size() &&
              clean.back() == '.')) {
            if (ok) *ok = false;
            return 0.0;
        }
    }
    if (ok) *ok = true;
    return v;
}

long long ReadInt(std::string_view text, bool* ok) {
    std::string_view t = TrimBlanks(text);
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    long long v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || t[0] == '-' || res.ec != std::errc() || res.ptr != t.data() + t.size()) {
        if (ok) *ok = false;
        return 0;
    }
    if (ok) *ok = true;
    return neg ? -v : v;
}

std::string WideNumberText(double value, int w, int d) {
    return value >= 100000.0 ? ExpText(value, w) : FixedText(value, w, d);
}

}  // namespace ks
