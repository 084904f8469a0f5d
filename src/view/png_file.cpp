/*
 * Encodes an RgbImage as PNG in memory with libpng's simplified API, then passes the finished
 * bytes on to be written, so an encoding error is thrown before the target path is used.
 */
#include "view/png_file.h"

#include "core/cp1251.h"
#include "core/io_error.h"

#ifdef KS600_HAVE_PNG
#include <png.h>
#endif

namespace ks {

std::string PngBytes(const RgbImage& image) {
    // The buffer must match exactly, because libpng is given only a pointer and a stride. The cast
    // makes the product std::size_t, which keeps large sizes from overflowing int.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        throw IoError("Пустое изображение не может быть записано"_cp);
#ifdef KS600_HAVE_PNG
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.width);
    info.height = static_cast<png_uint_32>(image.height);
    info.format = PNG_FORMAT_RGB;
    const png_int_32 stride = image.width * 3;
    // The first call only measures; the second writes into the room measured.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, image.rgb.data(), stride, nullptr) ||
        size == 0) {
        png_image_free(&info);
        throw IoError("Ошибка кодирования изображения PNG"_cp);
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&info, out.data(), &size, 0, image.rgb.data(), stride,
                                   nullptr)) {
        png_image_free(&info);
        throw IoError("Ошибка кодирования изображения PNG"_cp);
    }
    // The second call sets size to the bytes it really wrote, so anything left over from the
    // measured room is cut off.
    out.resize(size);
    return out;
#else
    throw IoError("Запись PNG недоступна в этой сборке"_cp);
#endif
}

void WritePng(const std::filesystem::path& path, const RgbImage& image) {
    WritePictureBytes(path, PngBytes(image));
}

}  // namespace ks
