#include "view/picture_files.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

#ifdef KS600_HAVE_JPEG
#include <jpeglib.h>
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
// The coder grows a run of one pixel value a whole stretch at a time.
// Besides the table of strings by code and next pixel, it keeps the codes of
// the runs of each pixel value by length, and the lengths a value has codes
// for are always 1..longest: a fresh table holds each value's run of length
// 1 and no longer one; a string enters the table only as the string just
// matched plus the next pixel, so a run of length k + 1 enters only while the
// run of length k was matched, which was in the table. By induction the
// lengths in the table never have a gap. The string being matched is known
// to be a run (and of which length) exactly when it is one: it starts as a
// single pixel, the run step keeps count, and the general step never yields
// a run, as a run string entered the table through the run step's miss and
// is found by the run step first. So R more pixels p met while the string is
// p's run of length L match p's run of min(longest, L + R) at once; when
// pixels are left, the string is p's longest run, its extension is not in
// the table, and it is sent. The longest run is at most 4062 (the codes
// after the end code), so the lengths stay inside the table of 4096.
class GifLzw {
  public:
    static constexpr int kBits = 5;
    // Bytes after the last pixel a call reads; they hold kNoPixel.
    static constexpr std::size_t kPad = 8;
    static constexpr std::uint8_t kNoPixel = 0xFF;

    explicit GifLzw(std::string& out)
        : out_(out),
          // Neither table is read where it was not written: no fill.
          child_(std::make_unique_for_overwrite<std::int16_t[]>(std::size_t{kCodes} << kBits)),
          runs_(std::make_unique_for_overwrite<std::int16_t[]>(std::size_t{kCodes} << kBits)),
          longestRun_(std::size_t{1} << kBits, 1) {
        out_.push_back(static_cast<char>(kBits));
        Reset();
        Send(kClear);
    }
    // Pixels below 2^kBits, followed by kPad bytes kNoPixel; the stream goes
    // on over calls.
    void Put(const std::uint8_t* pixels, std::size_t n) {
        std::size_t i = 0;
        if (current_ < 0 && n > 0) Start(pixels[i++]);
        // The string's state in locals: the loop keeps it in registers.
        int current = current_, runPixel = runPixel_, runLength = runLength_;
        const std::int16_t* const child = child_.get();
        const std::int16_t* const runs = runs_.get();
        const int* const longestRun = longestRun_.data();
        while (i < n) {
            int pixel = pixels[i];
            if (runLength > 0 && pixel == runPixel) {
                const int room = longestRun[pixel] - runLength;
                if (room > 0) {
                    const std::size_t k =
                        EqualCount(pixels + i, pixel, static_cast<std::size_t>(room));
                    runLength += static_cast<int>(k);
                    current = runs[static_cast<std::size_t>(pixel) * kCodes +
                                   static_cast<std::size_t>(runLength)];
                    i += k;
                    continue;
                }
            } else {
                // Once off a run, the string stays off runs up to the miss:
                // a plain walk down the table.
                std::int16_t next = child[(static_cast<std::size_t>(current) << kBits) +
                                          static_cast<std::size_t>(pixel)];
                if (next >= 0) {
                    runLength = 0;
                    do {
                        current = next;
                        if (++i == n) break;
                        pixel = pixels[i];
                        next = child[(static_cast<std::size_t>(current) << kBits) +
                                     static_cast<std::size_t>(pixel)];
                    } while (next >= 0);
                    if (i == n) break;
                }
            }
            current_ = current;
            runPixel_ = runPixel;
            runLength_ = runLength;
            Miss(pixel);
            current = pixel;
            runPixel = pixel;
            runLength = 1;
            ++i;
        }
        current_ = current;
        runPixel_ = runPixel;
        runLength_ = runLength;
    }
    void Finish() {
        if (current_ >= 0) Send(current_);
        Send(kEnd);
        for (; shift_ > 0; shift_ -= 8, word_ >>= 8) codes_.push_back(static_cast<char>(word_));
        for (std::size_t at = 0; at < codes_.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, codes_.size() - at);
            out_.push_back(static_cast<char>(n));
            out_.append(codes_, at, n);
        }
        out_.push_back('\0');
    }

  private:
    static constexpr int kCodes = 4096;
    static constexpr int kClear = 1 << kBits, kEnd = kClear + 1;
    // How many pixels from `p` on, at least one and at most `most`, are
    // `pixel`; eight compared at a time, the padding stops the count.
    static std::size_t EqualCount(const std::uint8_t* p, int pixel, std::size_t most) {
        const std::uint64_t all = 0x0101010101010101u * static_cast<std::uint64_t>(pixel);
        std::size_t k = 0;
        while (k < most) {
            std::uint64_t w;
            std::memcpy(&w, p + k, 8);
            if (const std::uint64_t d = w ^ all; d != 0) {
                k += static_cast<std::size_t>(std::endian::native == std::endian::little
                                                  ? std::countr_zero(d)
                                                  : std::countl_zero(d)) /
                     8;
                break;
            }
            k += 8;
        }
        return std::min(k, most);
    }
    void Start(int pixel) {
        current_ = pixel;
        runPixel_ = pixel;
        runLength_ = 1;
    }
    // The string plus `pixel` is not in the table: send the string, enter
    // the longer one and start again from `pixel`.
    // Out of line: the coder's loop keeps its state in registers.
    [[gnu::noinline]] void Miss(int pixel) {
        Send(current_);
        if (free_ >= kCodes - 1) {
            Send(kClear);
            Reset();
        } else {
            const auto code = static_cast<std::int16_t>(free_);
            child_[(static_cast<std::size_t>(current_) << kBits) +
                   static_cast<std::size_t>(pixel)] = code;
            if (runLength_ > 0 && runPixel_ == pixel) {
                // The string is the longest run of `pixel` (see above).
                RunCode(pixel, runLength_ + 1) = code;
                longestRun_[static_cast<std::size_t>(pixel)] = runLength_ + 1;
            }
            std::fill_n(child_.get() + (static_cast<std::ptrdiff_t>(free_) << kBits),
                        std::size_t{1} << kBits, std::int16_t{-1});
            ++free_;
        }
        Start(pixel);
    }
    void Reset() {
        free_ = kEnd + 1;
        width_ = kBits + 1;
        limit_ = 1 << width_;
        // Only the single-pixel strings are in a fresh table.
        std::fill_n(child_.get(), static_cast<std::size_t>(kClear) << kBits, std::int16_t{-1});
        for (int p = 0; p < kClear; ++p) {
            RunCode(p, 1) = static_cast<std::int16_t>(p);
            longestRun_[static_cast<std::size_t>(p)] = 1;
        }
    }
    // The code of the string of `length` pixels `pixel`, for lengths up to
    // the pixel's longest run.
    std::int16_t& RunCode(int pixel, int length) {
        return runs_[static_cast<std::size_t>(pixel) * kCodes + static_cast<std::size_t>(length)];
    }
    // Codes are packed from the low bit up; the sub-blocks are cut when
    // the stream is done.
    void Send(int code) {
        word_ |= static_cast<std::uint64_t>(code) << shift_;
        shift_ += width_;
        if (shift_ >= 32) {
            for (int b = 0; b < 4; ++b) codes_.push_back(static_cast<char>(word_ >> (8 * b)));
            word_ >>= 32;
            shift_ -= 32;
        }
        if (free_ >= limit_) limit_ = 1 << ++width_;
    }

    std::string& out_;
    // code x pixel -> the longer string's code, or -1; a row is filled as
    // its code enters the table
    std::unique_ptr<std::int16_t[]> child_;
    // pixel x length -> the code of that run, for lengths up to the longest
    std::unique_ptr<std::int16_t[]> runs_;
    std::vector<int> longestRun_;        // the longest run of each pixel in the table
    int runPixel_ = -1, runLength_ = 0;  // the string being grown as a run, length 0 if not one
    int free_ = 0, width_ = 0, limit_ = 0;
    int current_ = -1;   // the string being grown, none before the first pixel
    std::string codes_;  // the packed codes
    std::uint64_t word_ = 0;
    int shift_ = 0;
};

// The palette index of each pixel, sixteen pixels at a time. A view is
// mostly long runs of one colour and has few colours: sixteen pixels equal to
// the one before them (their bytes equal the bytes one pixel on) take its
// index with no lookup, as do sixteen equal to those a row up (in rows of
// sixteen pixels or more, so that those are all taken already); other
// pixels are looked up through a small table of the colours met.
class PaletteIndexes {
  public:
    explicit PaletteIndexes(const RgbImage& image)
        : rgb_(image.rgb.data()),
          pixels_(static_cast<std::size_t>(image.width) * image.height),
          row_(static_cast<std::size_t>(image.width)),
          seen_(kSeen, 0) {}
    // Indexes [from, to) into at[0, to - from); the indexes of the row
    // before pixel `from` (as much of it as there is) lie just before `at`.
    void Take(std::size_t from, std::size_t to, std::uint8_t* at) const {
        std::size_t k = from;
        if (k == 0 && k < to) at[k++ - from] = Lookup(0);
        for (; k + 16 <= to; k += 16) {
            std::uint8_t* const out = at + (k - from);
            if (Equal48(k * 3 - 3, k * 3)) {
                std::memset(out, out[-1], 16);
            } else if (row_ >= 16 && k >= row_ && Equal48(k * 3 - row_ * 3, k * 3)) {
                std::memcpy(out, out - row_, 16);
            } else if (k + 16 < pixels_) {
                for (std::size_t t = 0; t < 16; ++t) out[t] = LookupWide(k + t);
            } else {
                for (std::size_t t = 0; t < 16; ++t) out[t] = Lookup(k + t);
            }
        }
        for (; k < to; ++k) at[k - from] = Lookup(k);
    }

  private:
    static constexpr std::size_t kSeen = 1024;
    // The 48 bytes at a and at b are the same.
    bool Equal48(std::size_t a, std::size_t b) const {
        std::uint64_t differ = 0;
        for (std::size_t w = 0; w < 48; w += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, rgb_ + a + w, 8);
            std::memcpy(&y, rgb_ + b + w, 8);
            differ |= x ^ y;
        }
        return differ == 0;
    }
    // The colour as red | green << 8 | blue << 16, from four bytes where
    // the pixel is not the last.
    std::uint32_t KeyWide(std::size_t k) const {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint32_t w;
            std::memcpy(&w, rgb_ + k * 3, 4);
            return w & 0xFFFFFF;
        } else {
            return Key(k);
        }
    }
    std::uint32_t Key(std::size_t k) const {
        const std::uint8_t* const q = rgb_ + k * 3;
        return std::uint32_t{q[0]} | std::uint32_t{q[1]} << 8 | std::uint32_t{q[2]} << 16;
    }
    std::uint8_t LookupWide(std::size_t k) const { return IndexOf(KeyWide(k)); }
    std::uint8_t Lookup(std::size_t k) const { return IndexOf(Key(k)); }
    // Entries are key << 8 | index. A fresh entry says black is index 0,
    // which is true, so the table needs no mark of an empty entry. The hash
    // is multiplicative: folding the bytes together would put white and the
    // primaries on one entry, and they alternate all over a view.
    std::uint8_t IndexOf(std::uint32_t key) const {
        std::uint32_t& entry = seen_[(key * 0x9E3779B1u) >> 22];
        if (entry >> 8 != key) {
            const Color c{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                          static_cast<std::uint8_t>(key >> 16)};
            entry = key << 8 | static_cast<std::uint32_t>(NearestSystemColor(c));
        }
        return static_cast<std::uint8_t>(entry);
    }

    const std::uint8_t* rgb_;
    const std::size_t pixels_, row_;
    mutable std::vector<std::uint32_t> seen_;
};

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
    GifLzw lzw(out);
    // The indexes of a block of pixels, then the coder over them, while they
    // are in the cache. The coder's stream runs on over blocks and rows. Only
    // a block and the row before it are held: a picture's indexes whole
    // would be a third of its size again.
    constexpr std::size_t kBlock = 1 << 15;
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    const std::size_t row = static_cast<std::size_t>(image.width);
    const auto window = std::make_unique_for_overwrite<std::uint8_t[]>(row + kBlock + GifLzw::kPad);
    std::uint8_t* const at = window.get() + row;
    const PaletteIndexes indexer(image);
    for (std::size_t from = 0; from < pixels; from += kBlock) {
        const std::size_t to = std::min(pixels, from + kBlock);
        const std::size_t n = to - from;
        indexer.Take(from, to, at);
        // The coder reads past the block's end; the next block overwrites.
        std::memset(at + n, GifLzw::kNoPixel, GifLzw::kPad);
        lzw.Put(at, n);
        // The last row's indexes go before the next block.
        if (n >= row) {
            std::memcpy(window.get(), at + n - row, row);
        } else {
            std::memmove(window.get(), window.get() + n, row - n);
            std::memcpy(window.get() + row - n, at, n);
        }
    }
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
