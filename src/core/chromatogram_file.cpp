#include "core/chromatogram_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cp1251.h"
#include "core/decimation.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "marking/marking.h"
#include "methods/methods.h"

namespace ks {
namespace {

constexpr int kHeaderWords = 20;

std::int16_t WordAt(const char* bytes) {
    const auto lo = static_cast<unsigned char>(bytes[0]);
    const auto hi = static_cast<unsigned char>(bytes[1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

void PutWord(std::string& out, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

// A chromatogram file opened as a file of words. A trailing odd byte is not
// part of any word. Reads go straight to the descriptor at their position
// (pread): every read is a whole block or a few words at a known place, so a
// stream buffer would only copy twice.
class WordFile {
  public:
    explicit WordFile(const fs::path& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY);
        if (fd_ < 0) throw IoError("не удалось открыть файл"_cp, CpName(path));
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            ::close(fd_);
            throw IoError("ошибка чтения файла"_cp, CpName(path));
        }
        size_ = static_cast<long long>(st.st_size) / 2;
    }
    ~WordFile() { ::close(fd_); }
    WordFile(const WordFile&) = delete;
    WordFile& operator=(const WordFile&) = delete;

    long long Size() const { return size_; }
    const fs::path& Path() const { return path_; }

    // Reads up to n words from word pos on; returns how many were read
    // (fewer at the end of the file, none outside it).
    int Read(long long pos, std::int16_t* out, int n) {
        if (pos < 0 || pos >= size_ || n <= 0) return 0;
        n = static_cast<int>(std::min<long long>(n, size_ - pos));
        auto* bytes = reinterpret_cast<char*>(out);
        const std::size_t want = static_cast<std::size_t>(n) * 2;
        std::size_t got = 0;
        while (got < want) {
            const ssize_t r = ::pread(fd_, bytes + got, want - got,
                                      static_cast<off_t>(pos * 2 + static_cast<long long>(got)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw IoError("ошибка чтения файла"_cp, CpName(path_));
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        const int words = static_cast<int>(got / 2);
        if constexpr (std::endian::native != std::endian::little) {
            for (int k = 0; k < words; ++k) out[k] = WordAt(bytes + 2 * k);
        }
        return words;
    }

    std::int16_t Word(long long pos) {
        std::int16_t v = 0;
        if (Read(pos, &v, 1) != 1 && pos >= 0 && pos < size_)
            throw IoError("ошибка чтения файла"_cp, CpName(path_));
        return v;
    }

    std::vector<std::int16_t> Words(long long pos, long long n) {
        std::vector<std::int16_t> out;
        if (n <= 0) return out;
        out.resize(static_cast<std::size_t>(n));
        const int got = Read(pos, out.data(), static_cast<int>(n));
        out.resize(static_cast<std::size_t>(got));
        return out;
    }

  private:
    fs::path path_;
    int fd_ = -1;
    long long size_ = 0;
};

// Where the parts of a file lie, from words 14 and 18 taken as whole words.
// A damaged header could put the cut before the header or past the end;
// counts are clamped so that every position stays within the file.
struct Layout {
    long long size = 0;          // S
    long long marks = 0;         // c, mark records
    long long comment = 0;       // L, comment characters
    long long marksStart = 0;    // S - 3c - 1
    long long commentStart = 0;  // S - L - 3c - 1
};

Layout LayoutOf(WordFile& file) {
    Layout lay;
    lay.size = file.Size();
    if (lay.size < kHeaderWords + 1) throw IoError("файл слишком короткий"_cp, CpName(file.Path()));
    const long long room = lay.size - kHeaderWords - 1;
    lay.marks = std::clamp<long long>(file.Word(18), 0, room / 3);
    lay.comment = std::clamp<long long>(file.Word(14), 0, room - 3 * lay.marks);
    lay.marksStart = lay.size - 3 * lay.marks - 1;
    lay.commentStart = lay.marksStart - lay.comment;
    return lay;
}

// Copies words [0, end) of the file to out block by block; `edit` may change
// each block (given the index of its first word) before it is written.
template <typename Edit>
void CopyWords(WordFile& file, OutFile& out, long long end, Edit edit) {
    // Blocks are fetched and written a run at a time: a system call per
    // 4096 bytes would cost more than the copy.
    constexpr int kBlocksPerRun = 16;
    std::vector<std::int16_t> run(static_cast<std::size_t>(kBlocksPerRun) * kBlockWords);
    std::string bytes;
    for (long long pos = 0; pos < end; pos += static_cast<long long>(kBlocksPerRun) * kBlockWords) {
        const int want = static_cast<int>(
            std::min<long long>(static_cast<long long>(kBlocksPerRun) * kBlockWords, end - pos));
        const int got = file.Read(pos, run.data(), want);
        if (got != want) throw IoError("ошибка чтения файла"_cp, CpName(file.Path()));
        for (int k = 0; k * kBlockWords < got; ++k)
            edit(run.data() + static_cast<std::ptrdiff_t>(k) * kBlockWords,
                 std::min(kBlockWords, got - k * kBlockWords),
                 pos + static_cast<long long>(k) * kBlockWords);
        bytes.resize(static_cast<std::size_t>(got) * 2);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes.data(), run.data(), bytes.size());
        } else {
            for (int k = 0; k < got; ++k) {
                const auto u = static_cast<std::uint16_t>(run[static_cast<std::size_t>(k)]);
                bytes[2 * static_cast<std::size_t>(k)] = static_cast<char>(u & 0xFF);
                bytes[2 * static_cast<std::size_t>(k) + 1] = static_cast<char>(u >> 8);
            }
        }
        out.Write(bytes);
    }
}

// One in-place rewrite: the new content goes to "z.hrm" beside the file,
// complete and synced, and only then takes the file's name; the date-time of
// the analysis is put back. A failure leaves the original as it was.
template <typename Produce>
void Rewrite(const fs::path& path, Produce produce) {
    const auto date = FileDate(path);
    if (!date) throw IoError("не найден файл"_cp, CpName(path));
    fs::path scratch = path.parent_path() / "z.hrm";
    // A chromatogram that is itself named "z.hrm" must not be its own scratch.
    if (UpperCp(CpName(path.filename())) == "Z.HRM") scratch = path.parent_path() / "z~.hrm";
    {
        WordFile file(path);
        OutFile out(scratch);
        produce(file, out);
        out.Close();
    }
    ReplaceWith(scratch, path);
    FileDateRestore(path, *date);
}

std::string WordsBytes(const std::vector<std::int16_t>& words) {
    std::string bytes;
    for (auto w : words) PutWord(bytes, w);
    return bytes;
}

std::string WordText(std::int16_t v) {
    return RightAlign(IntText(v), 4).substr(0, 4);
}

struct Scan {
    long long size = 0;
    long long samples = 0;  // N
    long long comment = 0;  // word 14, negative taken as 0
    int marks = 0;          // low byte of word 18
};

}  // namespace

double FrequencyFromCode(std::int16_t v) {
    if (v > 50) return v * 0.001;
    if (v == 12) return 12.5;
    if (v == 6) return 6.25;
    if (v == 3) return 3.125;
    return v;
}

std::optional<std::int16_t> FrequencyCode(double f) {
    const double exact[] = {3.125, 4, 6.25, 8, 12.5, 16, 25, 32, 20};
    for (double e : exact)
        if (f == e) return static_cast<std::int16_t>(std::trunc(f));
    if (!(f > 0)) return std::nullopt;
    const double milli = std::nearbyint(f * 1000.0);
    // Millihertz values up to 50 would read back as whole hertz.
    if (milli > 32767.0 || milli <= 50.0) return std::nullopt;
    return static_cast<std::int16_t>(milli);
}

int DecimationWidthFor(double samplingFrequency, int filterTimeConstant) {
    const long long w = Rnd(samplingFrequency * filterTimeConstant * 0.001);
    return static_cast<int>(std::clamp<long long>(w, 1, 255));
}

char ChannelLetter(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find('.', from);
    if (dot == std::string::npos || dot == from) return 0;
    return fileName[dot - 1];
}

std::string NextChromatogramName(const std::filesystem::path& seriesFolder,
                                 const std::string& suffix) {
    long long largest = 0;
    for (const auto& name : ListFiles(seriesFolder, "*.HRM")) {
        if (name.empty() || (name[0] != 'H' && name[0] != 'h')) continue;
        const std::size_t dot = name.find('.');
        if (dot < 2) continue;
        const long long n = ReadInt(std::string_view(name).substr(1, dot - 2));
        largest = std::max(largest, n);
    }
    std::string name = "H";
    name += IntText(largest + 1);
    name += suffix;
    return name;
}

bool ChromatogramLoad(WorkState& state, Prompts& prompts, LoadOptions options) {
    if (options.asCurrent && state.bindingOn) ApplyChannelBinding(state, state.currentFileName);

    const fs::path path = FsPath(state.currentFileName);
    auto& tf = state.params.filterTimeConstant;
    bool restarted = false;
    double f = 0;
    int w = 1;
    Scan scan;
    std::vector<std::int16_t> markWords;

    state.fileEmpty = false;
    WordFile file(path);
    std::array<std::int16_t, kHeaderWords> head{};
    for (;;) {
        scan = {};
        scan.size = file.Size();
        if (scan.size < 100) {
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
        widthFromTf();

        scan.comment = std::max<long long>(head[14], 0);
        scan.marks = static_cast<std::uint16_t>(head[18]) & 0xFF;
        markWords.clear();
        if (scan.marks > 0) {
            // The records and the final word in one read; records that would
            // lie before the start of the file read as 0.
            const long long from = scan.size - 3LL * scan.marks - 1;
            const long long skip = from < 0 ? -from : 0;
            markWords.assign(static_cast<std::size_t>(3 * scan.marks + 1), 0);
            file.Read(from + skip, markWords.data() + skip,
                      static_cast<int>(3LL * scan.marks + 1 - skip));
            const std::int16_t filterWord = markWords.back();
            if (!restarted && state.params.markingMethod == MarkingMethod::File) {
                tf = filterWord;
                widthFromTf();
            }
        }
        scan.samples = scan.size - kHeaderWords - scan.comment - 3LL * scan.marks - 1;

        if (!restarted && scan.samples > 0 &&
            Rnd(static_cast<double>(scan.samples) / w) > kMaxPoints) {
            const long long wide = std::min<long long>(scan.samples / kMaxPoints + 1, 255);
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

    state.samplingFrequency = f;
    state.decimationWidth = w;
    auto& peaks = state.peaks;
    peaks.markCount = scan.marks;
    for (int k = 1; k <= scan.marks; ++k) {
        const auto* rec = &markWords[static_cast<std::size_t>(3 * (k - 1))];
        peaks.start[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(rec[0]);
        peaks.end[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(rec[1]);
        peaks.kind[static_cast<std::size_t>(k)] = static_cast<char>(rec[2] & 0xFF);
    }
    if (!state.view.overlayMode) {
        state.durationSeconds =
            static_cast<int>(std::clamp<long long>(Rnd(scan.samples / f), 0, 1LL << 30));
        state.view.windowStart = 0;
    }

    // Header and samples, decimated one 4096-byte block at a time. The blocks
    // are fetched a run of them per read: a system call per 4 KB would cost
    // more than the decimation itself.
    constexpr int kBlocksPerRead = 16;
    std::vector<std::int16_t> run(static_cast<std::size_t>(kBlocksPerRead) * kBlockWords);
    const long long lastPoint = std::min<long long>(
        kMaxPoints, PointsWithin(w, kHeaderWords + std::max<long long>(scan.samples, 0)));
    const int perBlock = kBlockWords / w;
    // Nothing past point 32768 is stored, so blocks beyond it need not be read.
    const long long neededBlocks = (kMaxPoints + 20 / w) / perBlock + 1;
    for (long long first = 0; first < neededBlocks; first += kBlocksPerRead) {
        const int want =
            static_cast<int>(std::min<long long>(kBlocksPerRead, neededBlocks - first));
        const int got = file.Read(first * kBlockWords, run.data(), want * kBlockWords);
        if (first == 0) {
            if (got < kHeaderWords) throw IoError("ошибка чтения файла"_cp, state.currentFileName);
            const std::int16_t* block = run.data();
            auto& h = state.header;
            std::copy_n(block, kHeaderWords, h.words.begin());
            h.frequencyCode = block[0];
            h.detectorIndex = static_cast<std::uint8_t>(block[1] & 0xFF);
            h.gasIndex = static_cast<std::uint8_t>(block[2] & 0xFF);
            h.columnIndex = static_cast<std::uint8_t>(block[3] & 0xFF);
            h.temperatureIndex = static_cast<std::uint8_t>(block[4] & 0xFF);
            h.scaleLog = block[9];
            h.gainMultiplier = block[10] == 0 ? std::int16_t{1} : block[10];
            h.smIndex = static_cast<std::uint8_t>(block[12] & 0xFF);
            h.commentLength = block[14];
            h.gainExponent = static_cast<std::uint8_t>(block[17] & 0xFF);
            const int textWords[] = {4, 5, 15, 16, 6, 7, 8};
            for (int k = 0; k < 7; ++k)
                h.wordTexts[static_cast<std::size_t>(k)] = WordText(block[textWords[k]]);
            state.scaleFactor = std::exp(block[9] * 0.001);
        }
        for (int k = 0; k * kBlockWords < got; ++k) {
            const int count = std::min(kBlockWords, got - k * kBlockWords);
            DecimateBlock(state.workSignal, w, static_cast<int>(first + k),
                          run.data() + static_cast<std::ptrdiff_t>(k) * kBlockWords, count);
        }
        if (got < want * kBlockWords) break;
    }

    const long long byDivision = (scan.size - scan.comment - 3LL * scan.marks - 21) / w;
    state.pointCount =
        static_cast<int>(std::clamp<long long>(std::min(byDivision, lastPoint), 0, kMaxPoints));

    state.chromatogramLoaded = true;
    RefreshParameters(state);
    HooksOf(state).PassportRefreshed(state);
    OffsetCorrect(state.workSignal, state.pointCount);
    return true;
}

void SaveMarking(WorkState& state) {
    const fs::path path = FsPath(state.currentFileName);
    const int count = std::clamp(state.peaks.markCount, 0, kMaxPeaks);
    std::int16_t magnification = ClampTrunc16(state.view.magnification);
    if (magnification == 0) magnification = 1;
    Rewrite(path, [&](WordFile& file, OutFile& out) {
        const Layout lay = LayoutOf(file);
        CopyWords(file, out, lay.marksStart, [&](std::int16_t* block, int n, long long first) {
            if (first == 0 && n > 19) {
                block[18] = static_cast<std::int16_t>(count);
                block[19] = magnification;
            }
        });
        std::vector<std::int16_t> tail;
        for (int k = 1; k <= count; ++k) {
            const auto i = static_cast<std::size_t>(k);
            tail.push_back(static_cast<std::int16_t>(state.peaks.start[i]));
            tail.push_back(static_cast<std::int16_t>(state.peaks.end[i]));
            tail.push_back(
                static_cast<std::int16_t>(static_cast<unsigned char>(state.peaks.kind[i])));
        }
        tail.push_back(state.params.filterTimeConstant);
        out.Write(WordsBytes(tail));
    });
}

void SaveComment(WorkState& state, const std::string& comment) {
    const fs::path path = FsPath(state.currentFileName);
    const std::string text = comment.substr(0, 255);
    Rewrite(path, [&](WordFile& file, OutFile& out) {
        const Layout lay = LayoutOf(file);
        const auto tail = file.Words(lay.marksStart, lay.size - lay.marksStart);
        CopyWords(file, out, lay.commentStart, [&](std::int16_t* block, int n, long long first) {
            if (first == 0 && n > 14) block[14] = static_cast<std::int16_t>(text.size());
        });
        std::vector<std::int16_t> words;
        for (char c : text)
            words.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(c)));
        words.insert(words.end(), tail.begin(), tail.end());
        out.Write(WordsBytes(words));
    });
    state.header.commentLength = static_cast<std::int16_t>(text.size());
    state.header.words[14] = state.header.commentLength;
    ExtremumStep(state, /*keepNames=*/true);
}

std::string ReadComment(const std::filesystem::path& path) {
    try {
        WordFile file(path);
        const long long size = file.Size();
        if (size < kHeaderWords) return {};
        const long long length = file.Word(14);
        const long long marks = file.Word(18);
        const long long from = size - length - 3 * marks - 1;
        if (length <= 0 || from < 0) return {};
        std::string text;
        for (auto w : file.Words(from, length)) text.push_back(static_cast<char>(w & 0xFF));
        return text;
    } catch (const IoError&) {
        return {};
    }
}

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

void InvertChromatogram(WorkState& state) {
    const fs::path path = FsPath(state.currentFileName);
    Rewrite(path, [&](WordFile& file, OutFile& out) {
        const Layout lay = LayoutOf(file);
        const auto comment = file.Words(lay.commentStart, lay.comment);
        const std::int16_t finalWord = file.Word(lay.size - 1);
        CopyWords(file, out, lay.commentStart, [&](std::int16_t* block, int n, long long first) {
            for (int k = first == 0 ? kHeaderWords : 0; k < n; ++k)
                block[k] = static_cast<std::int16_t>(-static_cast<int>(block[k]));
            if (first == 0 && n > 18) block[18] = 0;
        });
        std::vector<std::int16_t> words = comment;
        words.push_back(finalWord);
        out.Write(WordsBytes(words));
    });
}

}  // namespace ks
