// The chromatogram file "*.hrm": 16-bit little-endian words, a 20-word header,
// the raw samples, the comment (one character a word), the mark records
// (start, end, kind) and a final word with the filter time constant. This
// module owns the layout: the reader and every in-place rewrite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Word 0 to the sampling frequency in Hz.
double FrequencyFromCode(std::int16_t v);
// The sampling frequency to word 0; nullopt when it cannot be stored (no
// positive frequency, or a millihertz value above 32767 or so small that it
// would read back as whole hertz).
std::optional<std::int16_t> FrequencyCode(double f);

// decimationWidth for a frequency and Tf: rnd(f x Tf x 0.001), at least 1, at
// most 255.
int DecimationWidthFor(double samplingFrequency, int filterTimeConstant);

struct LoadOptions {
    // Opened as the current chromatogram (not as a second file for overlay or
    // subtraction): only then the method bound to the channel is loaded.
    bool asCurrent = true;
};

// Loads state.currentFileName into the work state. Returns false when the
// file was refused: as empty ("Файл пустой"; the previous signal stays and
// state.fileEmpty is set), or because word 0 gives no positive frequency (a
// warning; nothing is changed). Throws IoError when the file cannot be read.
// Tf (state.params.filterTimeConstant) is one value for the whole run: a Tf
// taken from the file's final word or raised by the size check stays. A Tf
// that would give a width above 255 is replaced by rnd(255 x 1000 / f), so
// that width and Tf agree. Marks are kept as read, also when they point
// beyond the signal; the reader itself never indexes the signal with them.
bool ChromatogramLoad(WorkState& state, Prompts& prompts, LoadOptions options = {});

// Writes the marking and Tf into the current file, keeping its date-time.
// Every rewrite builds the complete new file in "z.hrm" beside it and only
// then renames it over the original; a failure leaves the original as it was
// (and perhaps "z.hrm") and throws IoError. Mark and comment counts in a
// damaged header are limited so that every cut stays within the file.
void SaveMarking(WorkState& state);

// Replaces the comment of the current file (CP1251; a longer text is cut to
// 255 characters), then reruns the extremum step with the substances kept.
void SaveComment(WorkState& state, const std::string& comment);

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
