// The number readers, the fixed-column field helpers and the CP1251
// conversion, on the bytes straight. The first bytes pick the columns and the
// widths; the rest is the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t col = data[0];
    const std::size_t len = data[1];
    const int w = data[2] % 48;
    const int d = data[3] % 24;
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);

    bool ok = false;
    const double real = ks::ReadReal(text, &ok);
    if (!ok && real != 0) __builtin_trap();
    const long long whole = ks::ReadInt(text, &ok);
    if (!ok && whole != 0) __builtin_trap();
    (void)ks::ReadReal(ks::Field(text, col, len));
    (void)ks::ReadInt(ks::FieldFrom(text, col));
    (void)ks::Cut(text, len);
    if (ks::Fit(text, len).size() != len) __builtin_trap();
    (void)ks::Trim(text);
    (void)ks::TrimRight(text);

    (void)ks::Rnd(real);
    (void)ks::Trunc(real);
    (void)ks::ClampTrunc16(real);
    (void)ks::FixedText(real, w, d);
    (void)ks::ExpText(real, w);
    (void)ks::WideNumberText(real, w, d);
    (void)ks::IntText(whole);
    // A number the program writes reads back.
    if (std::isfinite(real)) {
        ks::ReadReal(ks::ExpText(real), &ok);
        if (!ok) __builtin_trap();
    }
    ks::ReadInt(ks::IntText(whole), &ok);
    if (!ok) __builtin_trap();

    // Every CP1251 text survives a round trip through UTF-8.
    const std::string utf8 = ks::Utf8(text);
    if (ks::Cp1251(utf8) != text || !ks::FitsCp1251(utf8)) __builtin_trap();
    (void)ks::Cp1251(text);
    (void)ks::FitsCp1251(text);
    (void)ks::UpperCp(text);
    return 0;
}
