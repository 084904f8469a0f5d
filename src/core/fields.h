// Fixed-column fields of text lines, 1-based as the file layouts count them.
#pragma once

#include <string>
#include <string_view>

namespace ks {

// The len characters from column col (1-based); shorter (or empty) where the
// line ends before.
inline std::string Field(std::string_view line, std::size_t col, std::size_t len) {
    if (col < 1 || col > line.size()) return {};
    return std::string(line.substr(col - 1, len));
}

// Everything from column col on.
inline std::string FieldFrom(std::string_view line, std::size_t col) {
    if (col < 1 || col > line.size()) return {};
    return std::string(line.substr(col - 1));
}

// The first n characters.
inline std::string Cut(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, n));
}

// Text cut or padded with blanks to exactly n characters.
inline std::string Fit(std::string_view text, std::size_t n) {
    std::string out(text.substr(0, n));
    out.resize(n, ' ');
    return out;
}

// Text without trailing blanks.
inline std::string TrimRight(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    return std::string(text.substr(0, n));
}

// Text without blanks on either side.
inline std::string Trim(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
    return TrimRight(text.substr(b));
}

}  // namespace ks
