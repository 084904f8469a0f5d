#include "view/picture_files.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

#ifdef KS600_HAVE_JPEG
#include <jpeglib.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ks {

namespace {

void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void RequirePixels(const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        throw IoError("Пустое изображение не может быть записано"_cp);
}

}  // namespace

RgbImage::RgbImage(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = fill.r;
        rgb[i + 1] = fill.g;
        rgb[i + 2] = fill.b;
    }
}

Color RgbImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return colors::kWhite;
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return Color{rgb[i], rgb[i + 1], rgb[i + 2]};
}

void RgbImage::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    rgb[i] = c.r;
    rgb[i + 1] = c.g;
    rgb[i + 2] = c.b;
}

PaintArea PaintAreaOf(const PixelCanvas& canvas) {
    return {canvas.width(), canvas.height(), [&canvas](int x, int y) { return canvas.At(x, y); }};
}

RgbImage CapturePicture(const PaintArea& paintArea, const WorkState& state) {
    const int top = state.view.drawingArea.top;
    RgbImage picture(paintArea.width - 16, state.view.drawingArea.bottom - top);
    for (int y = 0; y < picture.height; ++y) {
        const int sy = y + top;
        if (sy < 0 || sy >= paintArea.height) continue;
        for (int x = 0; x < picture.width; ++x) picture.Set(x, y, paintArea.at(x + 8, sy));
    }
    return picture;
}

RgbImage CapturePicture(const PixelCanvas& paintArea, const WorkState& state) {
    return CapturePicture(PaintAreaOf(paintArea), state);
}

RgbImage CapturePicture(PixelCanvas&& paintArea, const WorkState& state) {
    const int top = state.view.drawingArea.top;
    RgbImage picture;
    picture.width = std::max(paintArea.width() - 16, 0);
    picture.height = std::max(state.view.drawingArea.bottom - top, 0);
    picture.rgb = std::move(paintArea).TakeRgb(8, top, picture.width, picture.height);
    return picture;
}

const std::array<Color, 20>& SystemPalette() {
    static const std::array<Color, 20> palette = {
        Rgb(0x000000), Rgb(0x800000), Rgb(0x008000), Rgb(0x808000), Rgb(0x000080),
        Rgb(0x800080), Rgb(0x008080), Rgb(0xC0C0C0), Rgb(0xC0DCC0), Rgb(0xA6CAF0),
        Rgb(0xFFFBF0), Rgb(0xA0A0A4), Rgb(0x808080), Rgb(0xFF0000), Rgb(0x00FF00),
        Rgb(0xFFFF00), Rgb(0x0000FF), Rgb(0xFF00FF), Rgb(0x00FFFF), Rgb(0xFFFFFF)};
    return palette;
}

int NearestSystemColor(Color c) {
    const auto& palette = SystemPalette();
    int best = 0;
    long bestDistance = LONG_MAX;
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        const long dr = long{c.r} - palette[i].r;
        const long dg = long{c.g} - palette[i].g;
        const long db = long{c.b} - palette[i].b;
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::string BmpBytes(const RgbImage& image) {
    RequirePixels(image);
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(image.height);
    std::string out;
    out.reserve(54 + dataBytes);
    out += "BM";
    Put32(out, 54 + dataBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(image.width));
    Put32(out, static_cast<std::uint32_t>(image.height));  // positive: bottom row first
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // no compression
    Put32(out, dataBytes);
    Put32(out, 3780);  // 96 dots per inch
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const Color c = image.At(x, y);
            out += static_cast<char>(c.b);
            out += static_cast<char>(c.g);
            out += static_cast<char>(c.r);
        }
        out.append(rowBytes - (out.size() - start), '\0');
    }
    return out;
}

#ifdef KS600_HAVE_JPEG
namespace {
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
}  // namespace

std::string JpegBytes(const RgbImage& image, int quality) {
    RequirePixels(image);
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw IoError("Ошибка кодирования изображения JPEG"_cp);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            image.rgb.data() + static_cast<std::size_t>(info.next_scanline) * image.width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}
#else
std::string JpegBytes(const RgbImage& image, int) {
    RequirePixels(image);
    throw IoError("Запись JPEG недоступна в этой сборке"_cp);
}
#endif

namespace {
// The LZW coder of a GIF image, greedy as GIF writers have always been: the
// longest string already in the table is sent, the table grows by that
// string and the next pixel, codes widen when the next free code reaches
// the width's limit, and a full table (4095 codes) is sent a clear code and
// begins again. Codes are packed from the low bit up into sub-blocks of at
// most 255 bytes.
//
// The coder is fed runs of one pixel value. Besides the table of strings by
// code and next pixel, it keeps the codes of the runs of each pixel value by
// length, and the lengths a value has codes for are always 1..longest:
// a fresh table holds each value's run of length 1 and no longer one; a
// string enters the table only as the string just matched plus the next
// pixel, so a run of length k + 1 enters only while the run of length k was
// matched, which was in the table. By induction the lengths in the table
// never have a gap. The string being matched is known to be a run (and of
// which length) exactly when it is one: it starts as a single pixel, the run
// step keeps count, and the general step never yields a run, as a run string
// entered the table through the run step's miss and is found by the run step
// first. So a run of R pixels p met while the string is p's run of length L
// matches p's run of min(longest, L + R) at once; when pixels are left, the
// string is p's longest run, its extension is not in the table, and it is
// sent. The longest run is at most 4062 (the codes after the end code), so
// the lengths stay inside the table of 4096.
class GifLzw {
  public:
    GifLzw(std::string& out, int bitsPerPixel)
        : out_(out),
          bits_(bitsPerPixel),
          clear_(1 << bitsPerPixel),
          eoi_(clear_ + 1),
          child_(static_cast<std::size_t>(kCodes) << bitsPerPixel),
          runs_(static_cast<std::size_t>(kCodes) << bitsPerPixel, std::int16_t{-1}),
          longestRun_(static_cast<std::size_t>(1) << bitsPerPixel, 1) {
        out_.push_back(static_cast<char>(bits_));
        Reset();
        Send(clear_);
    }
    // `length` pixels `pixel`, below 2^bitsPerPixel.
    void PutRun(int pixel, std::size_t length) {
        if (length == 0) return;
        if (current_ < 0) {
            Start(pixel);
            --length;
        }
        while (length > 0) {
            if (runLength_ > 0 && runPixel_ == pixel) {
                const int room = longestRun_[static_cast<std::size_t>(pixel)] - runLength_;
                const std::size_t step = std::min(static_cast<std::size_t>(room), length);
                if (step > 0) {
                    runLength_ += static_cast<int>(step);
                    current_ = RunCode(pixel, runLength_);
                    length -= step;
                    if (length == 0) return;
                }
                Miss(pixel);
                --length;
                continue;
            }
            // Not a run of this pixel: one pixel a lookup, the string in a
            // local so the chain of lookups stays in registers.
            int current = current_;
            const std::int16_t* const child = child_.data();
            const std::size_t row = static_cast<std::size_t>(pixel);
            std::int16_t next;
            while ((next = child[(static_cast<std::size_t>(current) << bits_) + row]) >= 0) {
                current = next;
                runLength_ = 0;
                if (--length == 0) break;
            }
            current_ = current;
            if (next < 0) {
                Miss(pixel);
                --length;
            }
        }
    }
    void Finish() {
        if (current_ >= 0) Send(current_);
        Send(eoi_);
        while (shift_ > 0) {
            Byte(static_cast<std::uint8_t>(word_ & 0xFF));
            word_ >>= 8;
            shift_ = shift_ > 8 ? shift_ - 8 : 0;
        }
        if (count_ > 0) EndBlock();
        out_.push_back('\0');
    }

  private:
    static constexpr int kCodes = 4096;
    void Start(int pixel) {
        current_ = pixel;
        runPixel_ = pixel;
        runLength_ = 1;
    }
    // The string plus `pixel` is not in the table: send the string, enter
    // the longer one and start again from `pixel`.
    void Miss(int pixel) {
        Send(current_);
        if (free_ >= kCodes - 1) {
            Send(clear_);
            Reset();
        } else {
            const auto code = static_cast<std::int16_t>(free_);
            child_[(static_cast<std::size_t>(current_) << bits_) +
                   static_cast<std::size_t>(pixel)] = code;
            if (runLength_ > 0 && runPixel_ == pixel) {
                // The string is the longest run of `pixel` (see above).
                RunCode(pixel, runLength_ + 1) = code;
                longestRun_[static_cast<std::size_t>(pixel)] = runLength_ + 1;
            }
            std::fill_n(child_.begin() + (static_cast<std::ptrdiff_t>(free_) << bits_),
                        std::size_t{1} << bits_, std::int16_t{-1});
            ++free_;
        }
        Start(pixel);
    }
    void Reset() {
        free_ = eoi_ + 1;
        width_ = bits_ + 1;
        limit_ = 1 << width_;
        // Only the single-pixel strings are in a fresh table.
        std::fill_n(child_.begin(), static_cast<std::size_t>(clear_) << bits_, std::int16_t{-1});
        for (int p = 0; p < clear_; ++p) {
            int& longest = longestRun_[static_cast<std::size_t>(p)];
            for (int k = 2; k <= longest; ++k) RunCode(p, k) = -1;
            RunCode(p, 1) = static_cast<std::int16_t>(p);
            longest = 1;
        }
    }
    // The code of the string of `length` pixels `pixel`, -1 when not in the
    // table.
    std::int16_t& RunCode(int pixel, int length) {
        return runs_[static_cast<std::size_t>(pixel) * kCodes + static_cast<std::size_t>(length)];
    }
    void Send(int code) {
        word_ |= static_cast<std::uint32_t>(code) << shift_;
        shift_ += width_;
        while (shift_ >= 8) {
            Byte(static_cast<std::uint8_t>(word_ & 0xFF));
            word_ >>= 8;
            shift_ -= 8;
        }
        if (free_ >= limit_) limit_ = 1 << ++width_;
    }
    void Byte(std::uint8_t b) {
        if (count_ == 255) EndBlock();
        block_[count_++] = b;
    }
    void EndBlock() {
        out_.push_back(static_cast<char>(count_));
        out_.append(reinterpret_cast<const char*>(block_), static_cast<std::size_t>(count_));
        count_ = 0;
    }

    std::string& out_;
    const int bits_, clear_, eoi_;
    std::vector<std::int16_t> child_;    // code x pixel -> the longer string's code, or -1
    std::vector<std::int16_t> runs_;     // pixel x length -> the code of that run, or -1
    std::vector<int> longestRun_;        // the longest run of each pixel in the table
    int runPixel_ = -1, runLength_ = 0;  // the string being grown as a run, length 0 if not one
    int free_ = 0, width_ = 0, limit_ = 0;
    int current_ = -1;  // the string being grown, none before the first pixel
    std::uint32_t word_ = 0;
    int shift_ = 0;
    std::uint8_t block_[255] = {};
    int count_ = 0;
};

// The first pixel after `from` that differs from pixel `from`, or `pixels`:
// pixels from..k are equal when every byte of them but the last pixel's
// equals the byte three further on, so the bytes are compared with
// themselves shifted by one pixel, sixteen or eight at a time.
std::size_t RunEnd(const std::uint8_t* rgb, std::size_t from, std::size_t pixels) {
    const std::size_t last = pixels * 3 - 3;  // bytes before it have a byte three on
    std::size_t j = from * 3;
#ifdef __SSE2__
    for (; j + 16 <= last; j += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + j + 3));
        const unsigned differ =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) & 0xFFFFu;
        if (differ != 0) return (j + static_cast<std::size_t>(std::countr_zero(differ))) / 3 + 1;
    }
#endif
    for (; j + 8 <= last; j += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, rgb + j, 8);
        std::memcpy(&b, rgb + j + 3, 8);
        if (const std::uint64_t d = a ^ b; d != 0) {
            const int byte = std::endian::native == std::endian::little ? std::countr_zero(d) / 8
                                                                        : std::countl_zero(d) / 8;
            return (j + static_cast<std::size_t>(byte)) / 3 + 1;
        }
    }
    for (; j < last; ++j)
        if (rgb[j] != rgb[j + 3]) return j / 3 + 1;
    return pixels;
}

void PutLe16(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
}  // namespace

std::string GifBytes(const RgbImage& image) {
    RequirePixels(image);
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        throw IoError("Ошибка кодирования изображения GIF"_cp);
    std::string out = "GIF87a";
    PutLe16(out, image.width);
    PutLe16(out, image.height);
    // A global map of 32 entries (2^(4 + 1)), colour resolution 8 bits.
    out.push_back(static_cast<char>(0xF4));
    out.push_back('\0');  // background
    out.push_back('\0');  // aspect
    const auto& palette = SystemPalette();
    for (int i = 0; i < 32; ++i) {
        const Color c =
            i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : Color{};
        out.push_back(static_cast<char>(c.r));
        out.push_back(static_cast<char>(c.g));
        out.push_back(static_cast<char>(c.b));
    }
    out.push_back(',');
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, image.width);
    PutLe16(out, image.height);
    out.push_back('\0');  // no local map, not interlaced
    GifLzw lzw(out, 5);
    // A view is mostly runs of one colour and has few colours: the palette
    // is looked up once a run, through a small table of the colours met, and
    // runs of colours of one index go to the coder as one. Rows follow each
    // other without a gap, so runs cross row ends as the coder's stream does.
    struct Seen {
        std::uint32_t key = 0xFFFFFFFF;  // no colour
        std::uint8_t index = 0;
    };
    // A multiplicative hash: folding the bytes together would put white and
    // the primaries on one entry, and they alternate all over a view.
    std::vector<Seen> seen(1024);
    auto indexOf = [&](const std::uint8_t* q) {
        const std::uint32_t key = std::uint32_t{q[0]} << 16 | std::uint32_t{q[1]} << 8 | q[2];
        Seen& s = seen[(key * 0x9E3779B1u) >> 22];
        if (s.key != key) {
            s.key = key;
            s.index = static_cast<std::uint8_t>(NearestSystemColor(Color{q[0], q[1], q[2]}));
        }
        return s.index;
    };
    const std::uint8_t* const rgb = image.rgb.data();
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    int index = indexOf(rgb);
    std::size_t length = 0;
    for (std::size_t at = 0; at < pixels;) {
        const std::size_t end = RunEnd(rgb, at, pixels);
        const int next = indexOf(rgb + at * 3);
        if (next != index) {
            lzw.PutRun(index, length);
            index = next;
            length = 0;
        }
        length += end - at;
        at = end;
    }
    lzw.PutRun(index, length);
    lzw.Finish();
    out.push_back(';');
    return out;
}

void WritePictureBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec))
        throw IoError("не найдена папка"_cp, CpName(folder));
    std::filesystem::path scratch = path;
    scratch += ".tmp";
    WriteViaScratch(path, scratch, bytes);
}

namespace {
std::string EncodedBytes(const RgbImage& image, PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp:
            return BmpBytes(image);
        case PictureFormat::Jpg:
            return JpegBytes(image);
        case PictureFormat::Gif:
            return GifBytes(image);
    }
    return {};
}
}  // namespace

void WritePicture(const std::filesystem::path& path, const RgbImage& image, PictureFormat format) {
    WritePictureBytes(path, EncodedBytes(image, format));
}

std::vector<PictureFormat> ChosenFormats(const PictureFormats& formats) {
    std::vector<PictureFormat> chosen;
    if (formats.bmp) chosen.push_back(PictureFormat::Bmp);
    if (formats.jpg) chosen.push_back(PictureFormat::Jpg);
    if (formats.gif) chosen.push_back(PictureFormat::Gif);
    return chosen;
}

const char* PictureExtension(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp:
            return ".bmp";
        case PictureFormat::Jpg:
            return ".jpg";
        case PictureFormat::Gif:
            return ".gif";
    }
    return "";
}

namespace {
std::vector<EncodedPicture> EncodeUnder(const WorkState& state, const RgbImage& image,
                                        const std::string& stem) {
    std::vector<EncodedPicture> files;
    for (PictureFormat f : ChosenFormats(state.pictureFormats))
        files.push_back(
            {state.documentsFolder / (stem + PictureExtension(f)), EncodedBytes(image, f)});
    return files;
}
}  // namespace

std::vector<EncodedPicture> EncodeTablePicture(const WorkState& state, const RgbImage& image) {
    return EncodeUnder(state, image, "fig");
}

std::vector<std::filesystem::path> WriteEncodedPictures(const WorkState& state,
                                                        const std::vector<EncodedPicture>& files) {
    std::error_code ec;
    if (!std::filesystem::is_directory(state.documentsFolder, ec))
        throw IoError("не найдена папка"_cp, CpName(state.documentsFolder));
    std::vector<std::filesystem::path> written;
    for (const auto& f : files) {
        WritePictureBytes(f.path, f.bytes);
        written.push_back(f.path);
    }
    return written;
}

std::vector<std::filesystem::path> SavePicture(const WorkState& state, const RgbImage& image) {
    return WriteEncodedPictures(state, EncodeTablePicture(state, image));
}

int NextPictureNumber(const std::filesystem::path& folder) {
    long long largest = 0;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw IoError("не найдена папка"_cp, CpName(folder));
    for (const char* mask : {"*.GIF", "*.BMP", "*.JPG"}) {
        for (const std::string& name : ListFiles(folder, mask)) {
            const long long n = ReadInt(std::string_view(name).substr(0, name.find('.')));
            largest = std::max(largest, n);
        }
    }
    // A name beyond the integer range cannot be followed; stay at its limit.
    return static_cast<int>(std::min<long long>(largest, INT_MAX - 1) + 1);
}

std::vector<std::filesystem::path> SaveNumberedPicture(const WorkState& state,
                                                       const RgbImage& image) {
    const int n = NextPictureNumber(state.documentsFolder);
    return WriteEncodedPictures(state, EncodeUnder(state, image, IntText(n)));
}

}  // namespace ks
