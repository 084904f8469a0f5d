/*
 * Checks rounding, number formatting, number parsing and CP1251 conversion, partly against tables
 * of literal results and partly against the C library as reference. The random inputs come from
 * generators with fixed seeds, so a failing value turns up again on the next run. The locale is
 * process-wide state: the test that sets a Russian one puts "C" back at its end, and the exact
 * rounding test relies on that for its own printf reference.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/cp1251.h"
#include "core/numbers.h"

namespace ks {
namespace {

TEST(Numbers, RndHalvesToEvenAndTruncTowardZero) {
    struct Case {
        double x;
        long long rnd, trunc;
    };
    // 0.5, 1.5 and 2.5 give 0, 2 and 2 when halves go to even; rounding halves away from zero
    // would give 1, 2 and 3. 1e30 lies beyond long long, and both functions must then stop at its
    // largest value.
    const Case cases[] = {
        {0.5, 0, 0},    {1.5, 2, 1},    {2.5, 2, 2},
        {-0.5, 0, 0},   {-1.5, -2, -1}, {-2.5, -2, -2},
        {2.4999, 2, 2}, {-7.9, -8, -7}, {1e30, 9223372036854775807LL, 9223372036854775807LL}};
    for (const auto& c : cases) {
        EXPECT_EQ(Rnd(c.x), c.rnd) << c.x;
        EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
    }
    // A plain cast of NaN to an integer is undefined in C++, so the result is fixed here as 0.
    EXPECT_EQ(Rnd(std::nan("")), 0);
    // Any magnitude, halves and their neighbours: the library's rounding.
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 100000; ++k) {
        // The exponent stops at 59, which keeps the reference's cast to long long within range.
        // From 2^52 up a double has no fraction bits, so floor(x) + 0.5 itself becomes a whole
        // number there and the case still holds.
        const double x = unit(gen) * std::pow(2.0, static_cast<double>(k % 60));
        const double half = std::floor(x) + 0.5;
        // nearbyint follows the current rounding mode, which by default is to nearest with halves
        // to even, the rule Rnd has to match.
        for (double v : {x, half, std::nextafter(half, 1e300), std::nextafter(half, -1e300)})
            ASSERT_EQ(Rnd(v), static_cast<long long>(std::nearbyint(v))) << v;
    }
}

TEST(Numbers, FixedFormMatchesPrintfInEveryLocale) {
    // printf in the C locale is the reference; the formatter must not follow
    // a Russian locale's decimal comma.
    const double values[] = {0.0, -0.0004, 1.0005, 2.675, 123456.789, -3.14159, 1e-9, 5e20};
    const int widths[] = {0, 8, 12};
    const int decimals[] = {0, 1, 2, 3, 6};
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
    for (double v : values)
        for (int w : widths)
            for (int d : decimals) {
                char ref[128];
                // Only the reference is made under "C". The Russian locale must be back before
                // FixedText runs, or its independence of the decimal comma would not be tested.
                std::setlocale(LC_NUMERIC, "C");
                std::snprintf(ref, sizeof ref, "%*.*f", w, d, v);
                std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
                EXPECT_EQ(FixedText(v, w, d), ref) << v << " " << w << " " << d;
            }
    std::setlocale(LC_ALL, "C");
    // The minus sign stays even when all printed digits are zero. The text is six characters long,
    // so width 6 adds no padding.
    EXPECT_EQ(FixedText(-0.0001, 6, 3), "-0.000");
}

// The fixed form is the exactly rounded decimal of the binary value (ties to
// even) for every magnitude and number of decimals, ties and values next to
// them included: printf in the C locale says what it is.
TEST(Numbers, FixedFormIsTheExactlyRoundedDecimal) {
    std::mt19937_64 gen(20261219);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 16);
    // 0.125 is exact in binary, so two decimals are a true tie and give 0.12, while 0.375 gives
    // 0.38. 1.005 is stored slightly below its decimal value and gives 1.00, which a formatter
    // that multiplies by 100 first can get wrong.
    std::vector<double> values = {
        0.125, 0.375, 2.5, -2.5, 0.045, 1.005, 999999.9995, 99999999999999.5, 1e15, 4.35, 0.0};
    for (int k = 0; k < 100000; ++k)
        values.push_back(mantissa(gen) * std::pow(10.0, exponent(gen)));
    // Ties of the scaled value and their neighbours.
    for (int k = 0; k < 2000; ++k) {
        // The remainder runs from 0 to 2000000, so the numerator is a half between -999999.5 and
        // 1000000.5. A remainder of 1000000 gives 0.0005, halfway between two results at three
        // decimals.
        const double tie = (static_cast<double>(gen() % 2000001) - 1000000.0 + 0.5) / 1000.0;
        values.insert(values.end(), {tie, std::nextafter(tie, 1e300), std::nextafter(tie, -1e300)});
    }
    for (double v : values)
        for (int d = 0; d <= 9; ++d) {
            char ref[512];
            std::snprintf(ref, sizeof ref, "%.*f", d, v);
            ASSERT_EQ(FixedText(v, 0, d), ref) << v << " " << d;
        }
}

TEST(Numbers, ExponentForm) {
    struct Case {
        double x;
        int w;
        const char* text;
    };
    // Sign, first digit, point and the six characters of the exponent take 9 places, and the width
    // left over goes to decimals: 23 leaves 14, 12 leaves 3. At width 10 one decimal is left, so
    // 9.99999 rounds up to 10.0 and must be rewritten as 1.0 with the exponent raised by one.
    const Case cases[] = {
        {1.0, 23, " 1.00000000000000E+0000"},
        {-2.5, 23, "-2.50000000000000E+0000"},
        {0.0, 23, " 0.00000000000000E+0000"},
        {123456.0, 23, " 1.23456000000000E+0005"},
        {0.001234, 23, " 1.23400000000000E-0003"},
        {1.5, 12, " 1.500E+0000"},
        {1.5, 5, " 1.5E+0000"},  // at least 10 characters
        {9.99999, 10, " 1.0E+0001"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpText(c.x, c.w), c.text) << c.x;
    EXPECT_EQ(ExpText(1.0).size(), 23u);
}

TEST(Numbers, ReadingNumberTexts) {
    struct Case {
        const char* text;
        double real;
        bool realOk;
        long long integer;
        bool intOk;
    };
    // The fourth text has the shape ExpText writes, leading blank included, so written values can
    // be read back. Hexadecimal and "inf" are refused although strtod takes both, and an integer
    // may not carry even a bare point, as in "5.".
    const Case cases[] = {
        {"  12 ", 12, true, 12, true}, {"-3", -3, true, -3, true},
        {"+4", 4, true, 4, true},      {" 1.00000000000000E+0003", 1000, true, 0, false},
        {"1.5", 1.5, true, 0, false},  {".5", 0.5, true, 0, false},
        {"5.", 5, true, 0, false},     {"1,5", 0, false, 0, false},
        {"abc", 0, false, 0, false},   {"", 0, false, 0, false},
        {"12x", 0, false, 0, false},   {"1e", 0, false, 0, false},
        {"--1", 0, false, 0, false},   {"0x10", 0, false, 0, false},
        {"inf", 0, false, 0, false},
    };
    for (const auto& c : cases) {
        // The flag starts as the opposite of the expected answer, so a reader that leaves it unset
        // fails in either case.
        bool ok = !c.realOk;
        EXPECT_DOUBLE_EQ(ReadReal(c.text, &ok), c.real) << c.text;
        EXPECT_EQ(ok, c.realOk) << c.text;
        ok = !c.intOk;
        EXPECT_EQ(ReadInt(c.text, &ok), c.integer) << c.text;
        EXPECT_EQ(ok, c.intOk) << c.text;
    }
}

TEST(Cp1251, RoundTripOfEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Cp1251(Utf8(all)), all);
    // Byte 0x98 has no character in CP1251. It maps to U+0098, which keeps the round trip above
    // lossless.
    EXPECT_EQ(Utf8("\x98"), "\xC2\x98");
}

TEST(Cp1251, LettersSignsAndMissingCharacters) {
    EXPECT_EQ("Файл пустой"_cp, "\xD4\xE0\xE9\xEB \xEF\xF3\xF1\xF2\xEE\xE9");
    EXPECT_EQ("Ёё№"_cp, "\xA8\xB8\xB9");
    // One question mark stands for each missing character, not each byte: the two ideographs take
    // six bytes in UTF-8.
    EXPECT_EQ(Cp1251("日本 ok"), "?? ok");
    EXPECT_EQ(Cp1251("\xFF"), "?");  // malformed UTF-8
    EXPECT_FALSE(FitsCp1251("Ω"));
    EXPECT_TRUE(FitsCp1251("Вещество €"));
    // The letter ё lies 0x10 above its capital, whereas ж lies 0x20 above its own, so one fixed
    // offset cannot serve both.
    EXPECT_EQ(UpperCp("space ёж"_cp), "SPACE ЁЖ"_cp);
}

}  // namespace
}  // namespace ks
