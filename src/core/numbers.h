// Number texts used by every text file and grid, and the rounding rules.
// Formatting and reading never depend on the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

// Rnd beyond 2^51 in magnitude, and of NaN.
long long RndBeyond(double x);
// Rnd of a value known to be below 2^51 in magnitude: adding and taking away
// 1.5 x 2^52 leaves it rounded to a whole number, halves to even, as
// nearbyint does in the default mode. No test, so loops that call it
// vectorise.
inline long long RndSmall(double x) {
    constexpr double kShift = 6755399441055744.0;
    return static_cast<long long>((x + kShift) - kShift);
}
// rnd: nearest integer, halves to even. Values beyond the range of long long
// are clamped to it; NaN gives 0. Inline: the per-point loops call it for
// every point.
inline long long Rnd(double x) {
    if (x < 2251799813685248.0 && x > -2251799813685248.0) return RndSmall(x);
    return RndBeyond(x);
}

// Truncation toward zero, clamped like Rnd.
long long Trunc(double x);

// Limits to -32768..32767 and truncates toward zero (16-bit sample values).
std::int16_t ClampTrunc16(double x);

// Fixed form: x rounded to d decimals, right-aligned in at least w
// characters, exactly as printf("%*.*f", w, d, x) in the C locale
// (so a tiny negative value prints "-0.000").
std::string FixedText(double x, int w, int d);

// Exponent form of width w: a blank or "-", one digit, ".", max(1, w - 9)
// digits, "E", the exponent's sign and four digits; at least 10 characters.
// w = 23 (14 digits after the point) is the form used where no width is given.
std::string ExpText(double x, int w = 23);

// An integer with no leading spaces.
std::string IntText(long long v);

// Right-aligns text in at least w characters.
std::string RightAlign(std::string_view text, int w);
// Left-aligns (pads with blanks on the right) in at least w characters.
std::string LeftAlign(std::string_view text, int w);

// Reads a number text with the blanks around it skipped. A text that is not a
// number reads as 0 (ok, when given, tells which).
double ReadReal(std::string_view text, bool* ok = nullptr);

// Reads an integer text (optional sign, digits) with the blanks around it
// skipped. Anything else, a fraction included, reads as 0.
long long ReadInt(std::string_view text, bool* ok = nullptr);

// Fixed form of width w with d decimals, or the exponent form of width w
// (one or two characters wider than w) from 100000 on, as the table files
// write heights and areas.
std::string WideNumberText(double value, int w, int d);

}  // namespace ks
