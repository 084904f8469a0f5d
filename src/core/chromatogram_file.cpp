/*
 * Reads, rewrites and names chromatogram files, which are runs of 16-bit little-endian words:
 * header, samples, comment, marks of three words each and a final word. StatedLayout finds the
 * parts by counting back from the end with the lengths in header words 14 and 18, and LayoutDamage
 * tells whether they fit. ReadChromatogram fills the WorkState with a decimated signal, while the
 * editing commands load the full record through Rewrite, change it and write it anew. A change to
 * the comment or marks must also set its header count, or the next read looks in the wrong places.
 */
#include "core/chromatogram_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/cp1251.h"
#include "core/decimation.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {
namespace {

// Both bytes pass through unsigned char, or a low byte of 0x80 and above would be sign-extended
// over the high one. The bytes 34 12 (hex) give 0x1234.
std::int16_t WordAt(const char* bytes) {
    const auto lo = static_cast<unsigned char>(bytes[0]);
    const auto hi = static_cast<unsigned char>(bytes[1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// Appends low byte first on either kind of machine and keeps what the string already holds, so a
// caller can gather several parts into one piece.
void PutWords(std::string& out, const std::int16_t* words, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        // The words' bytes as they stand: appended, never zeroed first.
        if (n > 0) out.append(reinterpret_cast<const char*>(words), 2 * n);
    } else {
        const std::size_t at = out.size();
        out.resize(at + 2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            const auto u = static_cast<std::uint16_t>(words[k]);
            out[at + 2 * k] = static_cast<char>(u & 0xFF);
            out[at + 2 * k + 1] = static_cast<char>(u >> 8);
        }
    }
}

// The record's bytes in pieces, for the writers: header and samples a run of
// blocks at a time, then comment, marks and final word in one piece.
template <typename Put>
void EmitChromatogram(const ChromatogramRecord& r, Put put) {
    // The header counts go out as they stand, so they must already match the comment and marks.
    // Each piece is valid only during the call of put, because the buffer is cleared and used
    // again.
    constexpr std::size_t kRunWords = 16 * static_cast<std::size_t>(kBlockWords);
    std::string bytes;
    PutWords(bytes, r.header.data(), r.header.size());
    std::size_t from = 0;
    // The body runs at least once, so a record without samples still gets its header written.
    do {
        // The first run is shorter by the header, so that header and samples together fill whole
        // blocks.
        const std::size_t n =
            std::min(kRunWords - (from == 0 ? kHeaderWords : 0), r.samples.size() - from);
        PutWords(bytes, r.samples.data() + from, n);
        from += n;
        put(bytes);
        bytes.clear();
    } while (from < r.samples.size());
    PutWords(bytes, r.comment.data(), r.comment.size());
    for (const auto& m : r.marks) {
        const std::int16_t words[3] = {m.start, m.end, m.kind};
        PutWords(bytes, words, 3);
    }
    PutWords(bytes, &r.finalWord, 1);
    put(bytes);
}

// One in-place rewrite of the record read from the file; the date-time of
// the analysis is put back. A failure leaves the original as it was.
template <typename Change>
void Rewrite(const fs::path& path, Change change) {
    // The date is taken before anything is written, since it is handed to the new file at the end.
    const auto date = FileDate(path);
    if (!date) throw IoError("не найден файл"_cp, CpName(path));
    ChromatogramRecord record = ReadChromatogramRecord(path);
    // The change works on the copy in memory; if it throws, writing has not begun.
    change(record);
    WriteChromatogram(path, record, *date);
}

// The cut keeps the text at four characters even for a value with more digits.
std::string WordText(std::int16_t v) {
    return RightAlign(IntText(v), 4).substr(0, 4);
}

}  // namespace

// Plain arithmetic without checks: 1000 words with a comment of 20 and 5 marks put the final word
// at 999, the marks at 984 and the comment at 964. Counts that do not fit give positions inside
// the header or below 0, so LayoutDamage has to be asked before they are used.
ChromatogramLayout StatedLayout(long long size, long long comment, long long marks) {
    ChromatogramLayout lay;
    lay.size = size;
    lay.comment = comment;
    lay.marks = marks;
    lay.finalWord = size - 1;
    lay.marksStart = size - 3 * marks - 1;
    lay.commentStart = lay.marksStart - comment;
    return lay;
}

// An empty text means the parts fit. The signs are tested first, because a negative count moves
// the parts towards the end and could hide that the other count is too large.
std::string LayoutDamage(const ChromatogramLayout& lay) {
    if (lay.comment < 0)
        return "Файл поврежден: неверная длина комментария ("_cp + IntText(lay.comment) + ")";
    if (lay.marks < 0)
        return "Файл поврежден: неверное число записей разметки ("_cp + IntText(lay.marks) + ")";
    if (lay.Samples() >= 0) return {};
    return "Файл поврежден: комментарий и разметка ("_cp + IntText(lay.comment + 3 * lay.marks) +
           " слов) не помещаются в файл (места для них "_cp +
           IntText(std::max<long long>(lay.size - kHeaderWords - 1, 0)) + " слов)"_cp;
}

// Sizes and positions are in words, so an odd last byte is not counted. The size is taken from
// file_, which therefore has to be initialised before size_.
ChromatogramReader::ChromatogramReader(const fs::path& path)
    : file_(path), size_(file_.SizeBytes() / 2) {}

// A request that runs past the end is shortened, and one that starts outside the file gives 0. A
// short count is no error here: callers that need all the words compare the result with what they
// asked for.
int ChromatogramReader::Read(long long pos, std::int16_t* out, int n) {
    if (pos < 0 || pos >= size_ || n <= 0) return 0;
    n = static_cast<int>(std::min<long long>(n, size_ - pos));
    auto* bytes = reinterpret_cast<char*>(out);
    const std::size_t got = file_.ReadAt(pos * 2, bytes, static_cast<std::size_t>(n) * 2);
    const int words = static_cast<int>(got / 2);
    if constexpr (std::endian::native != std::endian::little) {
        for (int k = 0; k < words; ++k) out[k] = WordAt(bytes + 2 * k);
    }
    return words;
}

// A position outside the file quietly gives 0, and only a failed read inside it throws. Callers
// check the size first where that 0 could be taken for a stored value.
std::int16_t ChromatogramReader::Word(long long pos) {
    std::int16_t v = 0;
    if (Read(pos, &v, 1) != 1 && pos >= 0 && pos < size_)
        throw IoError("ошибка чтения файла"_cp, CpName(file_.Path()));
    return v;
}

// Both ways cut the result at the end of the file, so the vector may be shorter than n and its
// size has to be checked.
std::vector<std::int16_t> ChromatogramReader::Words(long long pos, long long n) {
    std::vector<std::int16_t> out;
    if (n <= 0) return out;
    if constexpr (std::endian::native == std::endian::little) {
        // From a file read whole: copied once, not zeroed first.
        if (const std::int16_t* words = file_.WholeWords()) {
            if (pos < 0 || pos >= size_) return out;
            const long long m = std::min(n, size_ - pos);
            out.assign(words + pos, words + pos + m);
            return out;
        }
    }
    out.resize(static_cast<std::size_t>(n));
    const int got = Read(pos, out.data(), static_cast<int>(n));
    out.resize(static_cast<std::size_t>(got));
    return out;
}

// The size test comes first because words 14 and 18 must exist, plus one word after the header for
// the final word. The counts are taken as signed words here, more strictly than in
// ReadChromatogram: a stored 300 means 300 marks here but 44, its low byte, there.
ChromatogramLayout ChromatogramReader::Layout() {
    if (size_ < kHeaderWords + 1) throw IoError("файл слишком короткий"_cp, CpName(file_.Path()));
    const ChromatogramLayout lay = StatedLayout(size_, Word(14), Word(18));
    if (const std::string damage = LayoutDamage(lay); !damage.empty()) throw IoError(damage);
    return lay;
}

// Belongs after a change of comment or marks and before writing, since the writer does not derive
// the counts itself.
void ChromatogramRecord::CountWords() {
    header[14] = static_cast<std::int16_t>(comment.size());
    header[18] = static_cast<std::int16_t>(marks.size());
}

// Each character takes a word of its own with a high byte of 0: 0xC0 is stored as 192, not as -64.
// CommentText keeps only the low byte, which reverses this.
std::vector<std::int16_t> CommentWords(std::string_view text) {
    std::vector<std::int16_t> words;
    words.reserve(text.size());
    for (char c : text) words.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(c)));
    return words;
}

std::string CommentText(const std::vector<std::int16_t>& words) {
    std::string text;
    text.reserve(words.size());
    for (auto w : words) text.push_back(static_cast<char>(w & 0xFF));
    return text;
}

ChromatogramRecord ReadChromatogramRecord(const fs::path& path) {
    ChromatogramReader file(path);
    const ChromatogramLayout lay = file.Layout();
    ChromatogramRecord r;
    // Words may return fewer than asked; here a short part is an error, because a rewrite of a
    // partly read record would lose data.
    auto exact = [&](long long pos, long long n) {
        auto words = file.Words(pos, n);
        if (static_cast<long long>(words.size()) != std::max<long long>(n, 0))
            throw IoError("ошибка чтения файла"_cp, CpName(path));
        return words;
    };
    const auto head = exact(0, kHeaderWords);
    std::copy(head.begin(), head.end(), r.header.begin());
    r.samples = exact(kHeaderWords, lay.Samples());
    r.comment = exact(lay.commentStart, lay.comment);
    // Marks and final word come in one read. The + 1 makes the tail hold at least one word, so
    // back() is valid without marks too.
    const auto tail = exact(lay.marksStart, 3 * lay.marks + 1);
    for (long long k = 0; k < lay.marks; ++k) {
        const auto* m = &tail[static_cast<std::size_t>(3 * k)];
        r.marks.push_back({m[0], m[1], m[2]});
    }
    r.finalWord = tail.back();
    return r;
}

std::string ChromatogramBytes(const ChromatogramRecord& record) {
    std::string bytes;
    EmitChromatogram(record, [&](const std::string& piece) { bytes += piece; });
    return bytes;
}

void WriteChromatogram(const fs::path& target, const ChromatogramRecord& record,
                       std::optional<FileTime> date) {
    // Commit comes after the last piece, so an exception while writing skips it.
    SafeWrite out(target, "z.hrm");
    EmitChromatogram(record, [&](const std::string& piece) { out.Write(piece); });
    out.Commit(date);
}

// Codes above 50 are thousandths of a hertz, so 1500 means 1.5. The codes 12, 6 and 3 stand for
// fractions cut to whole numbers, and the rest are whole hertz. Zero and negative codes pass
// through, and ReadChromatogram refuses them.
double FrequencyFromCode(std::int16_t v) {
    if (v > 50) return v * 0.001;
    if (v == 12) return 12.5;
    if (v == 6) return 6.25;
    if (v == 3) return 3.125;
    return v;
}

// The inverse of FrequencyFromCode: listed values are stored cut to whole hertz, 12.5 as 12, and
// others in millihertz, 1.5 as 1500. 40 Hz would need 40000, which does not fit a word, so it has
// no code.
std::optional<std::int16_t> FrequencyCode(double f) {
    const double exact[] = {3.125, 4, 6.25, 8, 12.5, 16, 25, 32, 20};
    for (double e : exact)
        if (f == e) return static_cast<std::int16_t>(std::trunc(f));
    // Written as a negation so that a value that is not a number is refused as well.
    if (!(f > 0)) return std::nullopt;
    const double milli = std::nearbyint(f * 1000.0);
    // Millihertz values up to 50 would read back as whole hertz.
    if (milli > 32767.0 || milli <= 50.0) return std::nullopt;
    return static_cast<std::int16_t>(milli);
}

// Samples per point for a time constant in milliseconds: 25 Hz and 200 ms give 5. The lower bound
// of 1 matters because the width is used as a divisor.
int DecimationWidthFor(double samplingFrequency, int filterTimeConstant) {
    const long long w = Rnd(samplingFrequency * filterTimeConstant * 0.001);
    return static_cast<int>(std::clamp<long long>(w, 1, 255));
}

// The character before the first dot of the name, so "H12A.HRM" gives "A". The folder part is
// skipped first, or a dot in a folder name would be found instead; 0 means there is no such
// character.
char ChannelLetter(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find('.', from);
    if (dot == std::string::npos || dot == from) return 0;
    return fileName[dot - 1];
}

// Takes one more than the largest number in use, so gaps stay unfilled and a folder without
// matches starts at 1. The suffix has to supply everything after the number.
std::string NextChromatogramName(const std::filesystem::path& seriesFolder,
                                 const std::string& suffix) {
    long long largest = 0;
    for (const auto& name : ListFiles(seriesFolder, "*.HRM")) {
        if (name.empty() || (name[0] != 'H' && name[0] != 'h')) continue;
        const std::size_t dot = name.find('.');
        // A dot before position 2 would make dot - 2 wrap around. In "H12A.HRM" the dot is at 4,
        // and the two characters from 1 on give 12.
        if (dot < 2) continue;
        const long long n = ReadInt(std::string_view(name).substr(1, dot - 2));
        largest = std::max(largest, n);
    }
    std::string name = "H";
    name += IntText(largest + 1);
    name += suffix;
    return name;
}

bool ReadChromatogram(WorkState& state, Prompts& prompts, bool keepTimeWindow) {
    const fs::path path = FsPath(state.currentFileName);
    // A reference into the parameters: each change of tf below stays in the state after loading.
    auto& tf = state.params.filterTimeConstant;
    bool restarted = false;
    double f = 0;
    int w = 1;
    ChromatogramLayout lay;
    std::vector<std::int16_t> markWords;

    state.fileEmpty = false;
    ChromatogramReader file(path);
    std::array<std::int16_t, kHeaderWords> head{};
    // Runs at most twice: a second pass follows only when the recording needs a wider Tf. The
    // refusals return before frequency, marks or signal in the state are touched, so those keep
    // their earlier values.
    for (;;) {
        const long long size = file.Size();
        if (size < kSmallestChromatogramWords) {
            state.fileEmpty = true;
            prompts.Info("Файл пустой"_cp);
            return false;
        }
        if (file.Read(0, head.data(), kHeaderWords) != kHeaderWords)
            throw IoError("ошибка чтения файла"_cp, state.currentFileName);
        f = FrequencyFromCode(head[0]);
        if (!(f > 0)) {
            // No time axis can be built on a zero or negative frequency.
            prompts.Warning("Неверный код частоты в файле: "_cp + IntText(head[0]));
            return false;
        }
        // Derives w from tf. At 1000 Hz a Tf of 500 ms asks for 500, so w becomes 255 and tf is
        // set back to 255 ms. It has to run again whenever tf is replaced.
        auto widthFromTf = [&] {
            const long long raw = Rnd(f * tf * 0.001);
            if (raw > 255) {
                // The width is one byte: Tf follows the widest width.
                w = 255;
                tf = static_cast<std::int16_t>(std::clamp<long long>(Rnd(255000.0 / f), 1, 32767));
            } else {
                w = static_cast<int>(std::max<long long>(raw, 1));
            }
        };
        // The loader takes a negative comment length as 0 and the mark count
        // from the low byte of word 18. Counts that point beyond the file
        // leave no samples to trust: the file is refused, so that no table
        // build rewrites it shorter.
        lay = StatedLayout(size, std::max<long long>(head[14], 0),
                           static_cast<std::uint16_t>(head[18]) & 0xFF);
        if (const std::string damage = LayoutDamage(lay); !damage.empty()) {
            prompts.Warning(damage);
            return false;
        }
        widthFromTf();
        markWords.clear();
        if (lay.marks > 0) {
            // The records and the final word in one read.
            markWords.assign(static_cast<std::size_t>(3 * lay.marks + 1), 0);
            if (file.Read(lay.marksStart, markWords.data(), static_cast<int>(markWords.size())) !=
                static_cast<int>(markWords.size()))
                throw IoError("ошибка чтения файла"_cp, state.currentFileName);
            const std::int16_t filterWord = markWords.back();
            // The Tf stored in the file counts only on the first pass; on the second it would undo
            // the wider value just set. A file without marks leaves tf alone, as its final word is
            // not read here.
            if (!restarted && state.params.markingMethod == MarkingMethod::File) {
                tf = filterWord;
                widthFromTf();
            }
        }

        const long long samples = lay.Samples();
        if (!restarted && samples > 0 && Rnd(static_cast<double>(samples) / w) > kMaxPoints) {
            // One more than the whole quotient makes the points fit: 100000 samples give 3 + 1 =
            // 4, which at 25 Hz is a Tf of 160 ms and 25000 points.
            const long long wide = std::min<long long>(samples / kMaxPoints + 1, 255);
            tf = static_cast<std::int16_t>(std::clamp<long long>(Rnd(wide * 1000.0 / f), 1, 32767));
            prompts.Info("Файл велик. Тф устанавливается "_cp + RightAlign(IntText(tf), 4) +
                         " мс"_cp);
            // The restart takes Tf as set here; the check is not repeated, so
            // it always ends (points past 32768 are simply not stored).
            restarted = true;
            continue;
        }
        break;
    }
    const long long samples = lay.Samples();

    state.samplingFrequency = f;
    state.decimationWidth = w;
    auto& peaks = state.peaks;
    peaks.markCount = static_cast<int>(lay.marks);
    // Peaks count from 1 and records from 0. The limits are read as unsigned, so a mark at 40000,
    // stored as -25536, comes back as 40000.
    for (int k = 1; k <= peaks.markCount; ++k) {
        const auto* rec = &markWords[static_cast<std::size_t>(3 * (k - 1))];
        peaks[static_cast<std::size_t>(k)].start = static_cast<std::uint16_t>(rec[0]);
        peaks[static_cast<std::size_t>(k)].end = static_cast<std::uint16_t>(rec[1]);
        peaks[static_cast<std::size_t>(k)].kind = static_cast<char>(rec[2] & 0xFF);
    }
    if (!keepTimeWindow) {
        state.durationSeconds =
            static_cast<int>(std::clamp<long long>(Rnd(samples / f), 0, 1LL << 30));
        state.view.windowStart = 0;
    }

    // Header and samples, decimated one block at a time.
    const long long lastPoint = std::min<long long>(
        kMaxPoints, PointsWithin(w, kHeaderWords + std::max<long long>(samples, 0)));
    // Rounded down, so the block count below errs towards reading more. kBlockWords must not be
    // smaller than the widest w, 255, or this becomes 0 and the next division fails.
    const int perBlock = kBlockWords / w;
    // Nothing past point 32768 is stored, so blocks beyond it need not be read.
    const long long neededBlocks = (kMaxPoints + 20 / w) / perBlock + 1;
    bool headerRead = false;
    file.Blocks(neededBlocks, [&](long long index, const std::int16_t* block, int count) {
        if (index == 0) {
            // A first block shorter than the header leaves headerRead false, which becomes an
            // error after the loop.
            if (count < kHeaderWords) return false;
            headerRead = true;
            auto& h = state.header;
            std::copy_n(block, kHeaderWords, h.words.begin());
            h.frequencyCode = block[0];
            h.detectorIndex = static_cast<std::uint8_t>(block[1] & 0xFF);
            h.gasIndex = static_cast<std::uint8_t>(block[2] & 0xFF);
            h.columnIndex = static_cast<std::uint8_t>(block[3] & 0xFF);
            h.temperatureIndex = static_cast<std::uint8_t>(block[4] & 0xFF);
            h.scaleLog = block[9];
            // A stored multiplier of 0 counts as 1.
            h.gainMultiplier = block[10] == 0 ? std::int16_t{1} : block[10];
            h.smIndex = static_cast<std::uint8_t>(block[12] & 0xFF);
            h.commentLength = block[14];
            h.gainExponent = static_cast<std::uint8_t>(block[17] & 0xFF);
            // The order fixes which slot gets which word: wordTexts[2] holds word 15. Sorting the
            // list would move the texts to other slots.
            const int textWords[] = {4, 5, 15, 16, 6, 7, 8};
            for (int k = 0; k < 7; ++k)
                h.wordTexts[static_cast<std::size_t>(k)] = WordText(block[textWords[k]]);
            // Word 9 holds the natural logarithm of the factor in thousandths: 693 gives about 2.
            state.scaleFactor = std::exp(block[9] * 0.001);
        }
        // The first block is passed with its header words still in it, so points are counted from
        // the start of the file and not from the first sample.
        DecimateBlock(state.workSignal, w, static_cast<int>(index), block, count);
        return true;
    });
    if (!headerRead) throw IoError("ошибка чтения файла"_cp, state.currentFileName);

    // Rounds down, so leftover samples fewer than w add no point. The smaller of this and
    // lastPoint becomes the length.
    const long long byDivision = (lay.size - lay.comment - 3LL * lay.marks - 21) / w;
    state.pointCount =
        static_cast<int>(std::clamp<long long>(std::min(byDivision, lastPoint), 0, kMaxPoints));
    // Even the widest decimation may leave a very long recording too long for
    // the signal's room: say how much of it is there.
    if (byDivision > kMaxPoints) {
        // A minute holds 60 * f samples. At 100 Hz, 32768 points of width 255 are 8355840 samples,
        // or 1392.6 minutes.
        const double minutes = 60.0 * f;
        prompts.Info(
            "Загружено "_cp + FixedText(state.pointCount * static_cast<double>(w) / minutes, 0, 1) +
            " из "_cp + FixedText(static_cast<double>(samples) / minutes, 0, 1) + " мин"_cp);
    }

    // Needs the finished signal and its length, so it follows the block loop and the setting of
    // pointCount. The loaded flag is set last, after every step that can throw.
    OffsetCorrect(state.workSignal, state.pointCount);
    state.chromatogramLoaded = true;
    return true;
}

namespace {
// True when the file holds exactly the record a marking save would write:
// the same count and magnification, the same marks and filter word, and
// nothing after them. Its rewrite would then give the same bytes and the
// date the file has. Any doubt (a damaged or unreadable file) says false, so
// that the rewrite tells it as it always has.
bool MarkingStored(const fs::path& path, std::int16_t count, std::int16_t magnification,
                   const std::vector<MarkWords>& marks, std::int16_t finalWord) {
    try {
        // A file made read-only is refused by the rewrite, as always.
        std::error_code ec;
        const auto perms = fs::status(path, ec).permissions();
        constexpr auto kWrite =
            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if (ec || (perms & kWrite) == fs::perms::none) return false;
        ChromatogramReader file(path);
        // A rewrite puts out whole words and would drop an odd last byte, so such a file does not
        // count as equal.
        if (file.SizeBytes() % 2 != 0) return false;
        const ChromatogramLayout lay = file.Layout();
        // The count has to match before the marks are compared: the loop below takes three words
        // of the tail for each mark.
        if (lay.marks != count || lay.marksStart + 3 * lay.marks + 1 != file.Size()) return false;
        if (file.Word(18) != count || file.Word(19) != magnification) return false;
        const auto tail = file.Words(lay.marksStart, 3 * lay.marks + 1);
        if (static_cast<long long>(tail.size()) != 3 * lay.marks + 1) return false;
        for (std::size_t k = 0; k < marks.size(); ++k)
            if (tail[3 * k] != marks[k].start || tail[3 * k + 1] != marks[k].end ||
                tail[3 * k + 2] != marks[k].kind)
                return false;
        return tail.back() == finalWord;
    } catch (const IoError&) {
        return false;
    }
}
}  // namespace

void SaveMarking(WorkState& state) {
    const fs::path path = FsPath(state.currentFileName);
    // The count is held within the peak table, since the loop below reads entries 1..count.
    const int count = std::clamp(state.peaks.markCount, 0, kMaxPeaks);
    std::int16_t magnification = ClampTrunc16(state.view.magnification);
    if (magnification == 0) magnification = 1;
    std::vector<MarkWords> marks;
    marks.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // The kind passes through unsigned char to give a word of 0..255, the form
        // ReadChromatogram reads back from the low byte. The same words serve the comparison and
        // the rewrite.
        marks.push_back(
            {static_cast<std::int16_t>(state.peaks[i].start),
             static_cast<std::int16_t>(state.peaks[i].end),
             static_cast<std::int16_t>(static_cast<unsigned char>(state.peaks[i].kind))});
    }
    // The final word carries the current Tf, which ReadChromatogram takes up again when the
    // marking method is File.
    const std::int16_t finalWord = state.params.filterTimeConstant;
    if (MarkingStored(path, static_cast<std::int16_t>(count), magnification, marks, finalWord))
        return;
    Rewrite(path, [&](ChromatogramRecord& r) {
        // Count and marks change together, because the start of both comment and marks is worked
        // out from this word.
        r.header[18] = static_cast<std::int16_t>(count);
        r.header[19] = magnification;
        r.marks = marks;
        r.finalWord = finalWord;
    });
}

void WriteComment(WorkState& state, const std::string& comment) {
    const fs::path path = FsPath(state.currentFileName);
    // The cut comes before the length is taken, so header word 14 and the stored words agree.
    const std::string text = comment.substr(0, 255);
    Rewrite(path, [&](ChromatogramRecord& r) {
        r.header[14] = static_cast<std::int16_t>(text.size());
        r.comment = CommentWords(text);
    });
    // Updated only after the rewrite has succeeded, so a failure leaves the state in step with the
    // file. The length is kept twice, and both copies have to change.
    state.header.commentLength = static_cast<std::int16_t>(text.size());
    state.header.words[14] = state.header.commentLength;
}

// Meant for showing a comment without interrupting: a short file, a length of 0 or less, a start
// before the file or a read error all give an empty text.
std::string ReadComment(const std::filesystem::path& path) {
    try {
        ChromatogramReader file(path);
        const long long size = file.Size();
        if (size < kHeaderWords) return {};
        const ChromatogramLayout lay = StatedLayout(size, file.Word(14), file.Word(18));
        if (lay.comment <= 0 || lay.commentStart < 0) return {};
        return CommentText(file.Words(lay.commentStart, lay.comment));
    } catch (const IoError&) {
        return {};
    }
}

// Maps byte for byte, so the length stays the same: 0x80 becomes 0xC0 and 0xE0 becomes 0xF0, while
// bytes below 0x80 and 0xBA..0xDF pass unchanged. Apply it once only, as a second pass would shift
// letters again: 0xA0 becomes 0xE0 and then 0xF0.
std::string ConvertCommentDosWin(const std::string& text) {
    // F0..FF: the DOS Cyrillic characters that CP1251 has; the rest stay.
    static const unsigned char high[16] = {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2,
                                           0xB0, 0xF9, 0xB7, 0xFB, 0xB9, 0xA4, 0xFE, 0xA0};
    std::string out = text;
    for (char& ch : out) {
        const auto b = static_cast<unsigned char>(ch);
        unsigned char r = b;
        if (b >= 0x80 && b <= 0xB9)
            r = static_cast<unsigned char>(b + 0x40);
        else if (b >= 0xE0 && b <= 0xEF)
            r = static_cast<unsigned char>(b + 0x10);
        else if (b >= 0xF0)
            r = high[b - 0xF0];
        ch = static_cast<char>(r);
    }
    return out;
}

// Changes only the file; the state supplies just the name, so the signal in memory stays upright
// until the file is loaded again. Comment and final word are kept.
void InvertChromatogram(WorkState& state) {
    Rewrite(FsPath(state.currentFileName), [](ChromatogramRecord& r) {
        for (auto& v : r.samples) v = static_cast<std::int16_t>(-static_cast<int>(v));
        // The count is cleared with the marks, or the next read would take samples and comment for
        // mark records.
        r.header[18] = 0;
        r.marks.clear();
    });
}

}  // namespace ks
