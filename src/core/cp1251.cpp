/*
 * Converts text between UTF-8 and CP1251 through one table of the upper 128 codes, searched by
 * value on the way in and indexed by byte on the way out. The encoder and the fit test step
 * through their input with the same decoder and lookup, so they agree on what can be represented
 * and differ only in how they react to a miss. The way back copies ASCII runs whole and expands
 * the other bytes one at a time.
 */
#include "core/cp1251.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ks {
namespace {

// Unicode code points of CP1251 bytes 0x80..0xFF. 0x98 has no character in the
// code page; it is carried as U+0098.
constexpr std::array<char32_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Returns the CP1251 byte as 0..255, or -1 when the code page lacks the character.
int EncodeOne(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    // А..я are contiguous in both codes, so an offset replaces the search: U+0416 gives 0x06 +
    // 0xC0 = 0xC6.
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

// Three bytes are enough, as the largest code point in kHigh is U+2122. U+0416 becomes D0 96.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 character at text[i]; returns its length, or 0 when the
// bytes there are not a well-formed character.
std::size_t DecodeOne(std::string_view text, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    std::size_t len = b0 < 0x80         ? 1
                      : (b0 >> 5) == 6  ? 2
                      : (b0 >> 4) == 14 ? 3
                      : (b0 >> 3) == 30 ? 4
                                        : 0;
    // A character cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (len == 0 || i + len > text.size()) return 0;
    cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + k]);
        if ((b >> 6) != 2) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

}  // namespace

std::string Cp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = DecodeOne(utf8, i, cp);
        if (len == 0) {
            out += '?';
            // Only one byte is skipped, so a good character after a broken lead byte survives: D0
            // 41 gives "?A".
            ++i;
            continue;
        }
        const int code = EncodeOne(cp);
        out += code < 0 ? '?' : static_cast<char>(code);
        i += len;
    }
    return out;
}

std::string Utf8(std::string_view cp1251) {
    std::string out;
    // Two bytes a character cover Cyrillic; three-byte characters such as U+20AC may still make
    // the string grow.
    out.reserve(cp1251.size() * 2);
    Utf8Into(out, cp1251);
    return out;
}

void Utf8Into(std::string& out, std::string_view cp1251) {
    std::size_t i = 0;
    while (i < cp1251.size()) {
        // Runs of ASCII (digits, blanks, Latin letters) are the same bytes.
        std::size_t j = i;
        // Eight bytes at a time while none has its high bit.
        for (std::uint64_t w; j + 8 <= cp1251.size(); j += 8) {
            std::memcpy(&w, cp1251.data() + j, 8);
            // j stays at the start of these eight bytes; the byte loop below finds the exact place
            // of the first non-ASCII one.
            if (w & 0x8080808080808080ULL) break;
        }
        while (j < cp1251.size() && static_cast<std::uint8_t>(cp1251[j]) < 0x80) ++j;
        out.append(cp1251.substr(i, j - i));
        if (j == cp1251.size()) break;
        // The run ended at a byte of 0x80 or more, so the index lies in 0..127.
        AppendUtf8(out, kHigh[static_cast<std::uint8_t>(cp1251[j]) - 0x80]);
        i = j + 1;
    }
}

// Malformed UTF-8 also gives false, while a genuine '?' passes and an empty text gives true.
bool FitsCp1251(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = DecodeOne(utf8, i, cp);
        if (len == 0 || EncodeOne(cp) < 0) return false;
        i += len;
    }
    return true;
}

char UpperCp(char c) {
    // Where char is signed, the Cyrillic bytes would be negative and fail the comparisons below.
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    if (b >= 0xE0) return static_cast<char>(b - 32);  // а..я
    // ё lies outside the а..я run and is not 32 above its capital. Other letters, such as 0xB3
    // (U+0456), come back unchanged.
    if (b == 0xB8) return static_cast<char>(0xA8);    // ё
    return c;
}

std::string UpperCp(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperCp(c);
    return out;
}

}  // namespace ks
