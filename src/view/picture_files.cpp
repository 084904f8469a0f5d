#include "view/picture_files.h"

#include <algorithm>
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
#ifdef KS600_HAVE_GIF
#include <gif_lib.h>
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

#ifdef KS600_HAVE_GIF
namespace {
int GifAppend(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}
}  // namespace

std::string GifBytes(const RgbImage& image) {
    RequirePixels(image);
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifAppend, &error);
    if (gif == nullptr) throw IoError("Ошибка кодирования изображения GIF"_cp);
    GifColorType colours[32] = {};
    const auto& palette = SystemPalette();
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(32, colours);
    bool ok = map != nullptr;
    ok = ok && EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.width));
    // A view is mostly runs of one colour: look the palette up only when the
    // colour changes.
    const std::uint8_t* p = image.rgb.data();
    std::uint8_t last[3] = {p[0], p[1], p[2]};
    GifPixelType lastIndex = static_cast<GifPixelType>(NearestSystemColor(image.At(0, 0)));
    for (int y = 0; ok && y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x, p += 3) {
            if (p[0] != last[0] || p[1] != last[1] || p[2] != last[2]) {
                std::memcpy(last, p, 3);
                lastIndex = static_cast<GifPixelType>(NearestSystemColor(Color{p[0], p[1], p[2]}));
            }
            line[static_cast<std::size_t>(x)] = lastIndex;
        }
        ok = EGifPutLine(gif, line.data(), image.width) == GIF_OK;
    }
    if (map != nullptr) GifFreeMapObject(map);
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    if (!ok || !closed) throw IoError("Ошибка кодирования изображения GIF"_cp);
    return out;
}
#else
std::string GifBytes(const RgbImage& image) {
    RequirePixels(image);
    throw IoError("Запись GIF недоступна в этой сборке"_cp);
}
#endif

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
