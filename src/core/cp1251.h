// CP1251 text: inside the core every text is CP1251 in std::string, one byte a
// character, so fixed columns are byte offsets and files round-trip byte for
// byte. Conversion to and from UTF-8 happens at the Qt boundary, at file-system
// names, and for the Russian literals of the sources (which are UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace ks {

// UTF-8 to CP1251. A character that CP1251 lacks becomes '?'. Malformed UTF-8
// bytes are taken one by one as '?'. U+0098 maps to byte 0x98, the one code
// CP1251 leaves undefined, so that such a byte survives a round trip.
std::string Cp1251(std::string_view utf8);

// CP1251 to UTF-8. Byte 0x98 becomes U+0098 (see above).
std::string Utf8(std::string_view cp1251);
// The same, added at the end of `out`.
void Utf8Into(std::string& out, std::string_view cp1251);

// True when every character of the UTF-8 text has a CP1251 code.
bool FitsCp1251(std::string_view utf8);

// Upper case of one CP1251 character (Latin and Cyrillic letters).
char UpperCp(char c);
std::string UpperCp(std::string_view text);

}  // namespace ks

// "Файл пустой"_cp: a Russian source literal as CP1251.
inline std::string operator""_cp(const char* text, std::size_t length) {
    return ks::Cp1251(std::string_view(text, length));
}
