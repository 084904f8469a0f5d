// Pictures of the view as PNG files, for reports and automation: 8-bit RGB,
// no interlace, lossless, so every pixel of the drawing is kept.
#pragma once

#include <filesystem>
#include <string>

#include "view/picture_files.h"

namespace ks {

// Encoded file contents. An empty image, or a build without libpng: IoError.
std::string PngBytes(const RgbImage& image);

// Writes the PNG through a scratch file beside it, so that a failed write
// leaves the previous file of that name as it was. Throws IoError.
void WritePng(const std::filesystem::path& path, const RgbImage& image);

}  // namespace ks
