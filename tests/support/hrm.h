// Chromatogram files built in code. The bytes come from the codec's own
// writer, so a test file and a file the program writes share one layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/chromatogram_file.h"
#include "support/words.h"

namespace ks {

using Mark = std::array<std::int16_t, 3>;  // start, end, kind

// Header (16 Hz unless told; gain multiplier 1; word 13 = 4 as the
// recorder writes it), samples, comment (CP1251), marks and final word. Words
// 14 and 18 follow the comment and the marks.
struct Hrm {
    std::array<std::int16_t, kHeaderWords> header{};
    Words samples;
    std::string comment;
    std::vector<Mark> marks;
    std::int16_t finalWord = 500;

    explicit Hrm(std::int16_t code = 16, Words s = {}) : samples(std::move(s)) {
        header[0] = code;
        header[10] = 1;
        header[13] = 4;
    }
    ChromatogramRecord Record() const {
        ChromatogramRecord r;
        r.header = header;
        r.samples = samples;
        r.comment = CommentWords(comment);
        for (const auto& m : marks) r.marks.push_back({m[0], m[1], m[2]});
        r.finalWord = finalWord;
        r.CountWords();
        return r;
    }
    std::string Bytes() const { return ChromatogramBytes(Record()); }
    // The file as words, for comparing with what a rewrite left.
    Words Build() const {
        const std::string b = Bytes();
        Words w;
        for (std::size_t k = 0; k + 1 < b.size(); k += 2) w.push_back(WordAt(b, k / 2));
        return w;
    }
};

// n samples from `from` on, one more each.
inline Words Ramp(int n, int from = 0) {
    Words w(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        w[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(from + k);
    return w;
}

}  // namespace ks
