// The chromatogram file "*.hrm": 16-bit little-endian words, a 20-word header,
// the raw samples, the comment (one character a word), the mark records
// (start, end, kind) and a final word with the filter time constant. Word 14
// holds the comment length, word 18 the mark count. This module owns the
// layout: the cuts, the block reader, the record and its writer, the loader's
// reading and every in-place rewrite.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "core/decimation.h"
#include "core/files.h"
#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

constexpr int kHeaderWords = 20;
// A file of fewer words reads as empty ("Файл пустой").
constexpr long long kSmallestChromatogramWords = 100;

// Where the parts of a file of `size` whole words lie.
struct ChromatogramLayout {
    long long size = 0;          // S
    long long comment = 0;       // L, comment characters
    long long marks = 0;         // c, mark records
    long long commentStart = 0;  // S - L - 3c - 1; the samples end here
    long long marksStart = 0;    // S - 3c - 1
    long long finalWord = 0;     // S - 1
    // N, the raw samples after the header; negative when the counts do not
    // fit the file.
    long long Samples() const { return commentStart - kHeaderWords; }
};

// The cuts as the counts state them. Damaged counts may put them before the
// header or before the start of the file.
ChromatogramLayout StatedLayout(long long size, long long comment, long long marks);

// Why the stated parts do not fit the file (the message beginning "Файл
// поврежден: ", CP1251); empty when header, comment, marks and final word
// all lie within it. A file so refused is neither loaded nor rewritten: a
// clamped rewrite would cut the raw samples.
std::string LayoutDamage(const ChromatogramLayout& layout);

// A chromatogram file opened as a file of words; a trailing odd byte is not
// part of any word. Reads go straight to the file at their position (every
// read is a run of blocks or a few words at a known place, so a stream
// buffer would only copy twice). Throws IoError when it cannot be opened.
class ChromatogramReader {
  public:
    explicit ChromatogramReader(const std::filesystem::path& path);

    long long Size() const { return size_; }
    long long SizeBytes() const { return file_.SizeBytes(); }
    const std::filesystem::path& Path() const { return file_.Path(); }

    // Reads up to n words from word pos on; returns how many were read
    // (fewer at the end of the file, none outside it). Throws IoError.
    int Read(long long pos, std::int16_t* out, int n);
    // One word; 0 outside the file.
    std::int16_t Word(long long pos);
    // Up to n words from pos on.
    std::vector<std::int16_t> Words(long long pos, long long n);
    // The layout from words 14 and 18 as whole words; throws IoError below
    // 21 words ("файл слишком короткий") and when the parts do not fit
    // (LayoutDamage).
    ChromatogramLayout Layout();

    // The file from word 0 on in blocks of kBlockWords words (the last one
    // may be shorter), at most `blocks` of them: each(index, words, count)
    // reads the words and returns false to stop. The blocks are fetched
    // a run of them per read: a system call per 4 KB would cost more than the
    // decimation itself.
    template <typename Each>
    void Blocks(long long blocks, Each each) {
        if constexpr (std::endian::native == std::endian::little) {
            // A file read whole gives its blocks where they lie.
            if (const std::int16_t* words = file_.WholeWords()) {
                for (long long b = 0; b < blocks && b * kBlockWords < size_; ++b) {
                    const int count =
                        static_cast<int>(std::min<long long>(kBlockWords, size_ - b * kBlockWords));
                    if (!each(b, words + b * kBlockWords, count)) return;
                }
                return;
            }
        }
        constexpr int kBlocksPerRead = 16;
        // Filled by the reads only: not zeroed first.
        if (!run_)
            run_ = std::make_unique_for_overwrite<std::int16_t[]>(
                static_cast<std::size_t>(kBlocksPerRead) * kBlockWords);
        for (long long first = 0; first < blocks; first += kBlocksPerRead) {
            const int want = static_cast<int>(std::min<long long>(kBlocksPerRead, blocks - first));
            const int got = Read(first * kBlockWords, run_.get(), want * kBlockWords);
            for (int k = 0; k * kBlockWords < got; ++k) {
                const int count = std::min(kBlockWords, got - k * kBlockWords);
                if (!each(first + k, run_.get() + static_cast<std::ptrdiff_t>(k) * kBlockWords,
                          count))
                    return;
            }
            if (got < want * kBlockWords) return;
        }
    }

  private:
    FileReader file_;
    long long size_ = 0;
    std::unique_ptr<std::int16_t[]> run_;
};

// One mark record as its three words stand in the file.
struct MarkWords {
    std::int16_t start = 0;
    std::int16_t end = 0;
    std::int16_t kind = 0;
    bool operator==(const MarkWords&) const = default;
};

// A whole chromatogram file as a plain record. The header is written as it
// stands: words 14 and 18 are the caller's (CountWords sets them from the
// parts), so that a rewrite of a damaged file changes only what it means to.
struct ChromatogramRecord {
    std::array<std::int16_t, kHeaderWords> header{};
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> comment;  // one character a word
    std::vector<MarkWords> marks;
    std::int16_t finalWord = 0;

    // Words 14 and 18 from the comment and the marks.
    void CountWords();
};

// A CP1251 text as comment words, and back (the low byte of each word).
std::vector<std::int16_t> CommentWords(std::string_view text);
std::string CommentText(const std::vector<std::int16_t>& words);

// Reads a whole file by its stated layout. Throws IoError, also when the
// layout does not fit the file.
ChromatogramRecord ReadChromatogramRecord(const std::filesystem::path& path);

// The record as file bytes.
std::string ChromatogramBytes(const ChromatogramRecord& record);

// Writes the record as `target` through a SafeWrite (scratch "z.hrm.…"
// beside it). `date`, when given, is the new file's date-time from the first
// moment it bears the target's name (the date of the analysis). A failure
// leaves the target as it was and throws IoError.
void WriteChromatogram(const std::filesystem::path& target, const ChromatogramRecord& record,
                       std::optional<FileTime> date = std::nullopt);

// Word 0 to the sampling frequency in Hz.
double FrequencyFromCode(std::int16_t v);
// The sampling frequency to word 0; nullopt when it cannot be stored (no
// positive frequency, or a millihertz value above 32767 or so small that it
// would read back as whole hertz).
std::optional<std::int16_t> FrequencyCode(double f);

// decimationWidth for a frequency and Tf: rnd(f x Tf x 0.001), at least 1, at
// most 255.
int DecimationWidthFor(double samplingFrequency, int filterTimeConstant);

// Reads state.currentFileName into the work state's records: header,
// frequency, width, marks, the decimated and offset-corrected signal. Returns
// false when the file was refused: as empty ("Файл пустой"; the previous
// signal stays and state.fileEmpty is set), because word 0 gives no
// positive frequency, or because the comment and the marks the header states
// do not fit the file (LayoutDamage): a warning each, nothing is changed.
// Throws IoError when the
// file cannot be read. Tf (state.params.filterTimeConstant) is one value for
// the whole run: a Tf taken from the file's final word or raised by the size
// check stays. A Tf that would give a width above 255 is replaced by
// rnd(255 x 1000 / f), so that width and Tf agree. Marks are kept as read,
// also when they point beyond the signal; the reader itself never indexes
// the signal with them. The time window and the duration shown are reset to
// the whole recording unless keepTimeWindow is set (a file overlaid on the
// current one).
bool ReadChromatogram(WorkState& state, Prompts& prompts, bool keepTimeWindow = false);

// Writes the marking and Tf into the current file, keeping its date-time.
// Every rewrite reads the file as a record, changes it and writes it back
// through WriteChromatogram; a file whose stated layout does not fit is
// refused with IoError and left as it is, and a failure leaves the original
// as it was (and perhaps "z.hrm") and throws IoError.
void SaveMarking(WorkState& state);

// Replaces the comment of the current file (CP1251; a longer text is cut to
// 255 characters) and the comment length of the header in the state.
void WriteComment(WorkState& state, const std::string& comment);

// The comment of a chromatogram file (CP1251); empty when the file cannot be
// read.
std::string ReadComment(const std::filesystem::path& file);

// DOS Cyrillic to CP1251, character by character.
std::string ConvertCommentDosWin(const std::string& text);

// Negates the samples of the current file, drops its marks, keeps comment,
// final word and date-time. The caller reopens the file afterwards.
void InvertChromatogram(WorkState& state);

// The name of a new chromatogram in a series folder: largest number of the
// folder's "*.HRM" names plus 1, then the channel letter and the extension
// ("a.hrm" or "A.HRM" as the caller passes the suffix).
std::string NextChromatogramName(const std::filesystem::path& seriesFolder,
                                 const std::string& suffix);

// The channel letter of a file name: the character just before the first
// "."; 0 when there is none.
char ChannelLetter(const std::string& fileName);

}  // namespace ks
