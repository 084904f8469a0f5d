// Pictures of the view as files in the documents folder: a plain 24-bit BMP,
// a baseline JPEG of quality 90 and a GIF reduced to the 20 colours of the
// Windows system palette. The picture itself is an RGB pixel buffer taken
// from the view's drawing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/work_state.h"
#include "view/canvas.h"
#include "view/pixel_canvas.h"

namespace ks {

// Pixels top row first, three bytes (red, green, blue) each.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    RgbImage() = default;
    RgbImage(int w, int h, Color fill = colors::kWhite);
    Color At(int x, int y) const;
    void Set(int x, int y, Color c);
};

// The pixels of a paint area the view is drawn on: the window's backing
// image or a software canvas. `at` is asked only for points inside.
struct PaintArea {
    int width = 0, height = 0;
    std::function<Color(int x, int y)> at;
};
PaintArea PaintAreaOf(const PixelCanvas& canvas);

// The picture of the view, as saved by a table build and by "Z": the pixels
// from (8, drawing area top) to (paint width - 8, drawing area bottom), as
// drawn, ruler included. Rows of the drawing area outside the paint area
// stay white.
RgbImage CapturePicture(const PaintArea& paintArea, const WorkState& state);
// The same from a software canvas.
RgbImage CapturePicture(const PixelCanvas& paintArea, const WorkState& state);
// The same made in the canvas's own storage, which it takes (the canvas is
// empty afterwards): a run that draws one picture holds one image at a time.
RgbImage CapturePicture(PixelCanvas&& paintArea, const WorkState& state);

enum class PictureFormat { Bmp, Jpg, Gif };

// The 20 static colours of the Windows system palette in palette order.
const std::array<Color, 20>& SystemPalette();
// Index of the palette colour nearest to c (squared RGB distance; on a tie
// the lower index).
int NearestSystemColor(Color c);

// Encoded file contents. An empty image cannot be encoded: IoError.
std::string BmpBytes(const RgbImage& image);
std::string JpegBytes(const RgbImage& image, int quality = 90);
// The colour map holds the 20 palette colours padded with black to 32, as a
// GIF colour map must have a power-of-two size.
std::string GifBytes(const RgbImage& image);

// Writes one picture file through a scratch file, so that a failed write
// leaves the previous picture of that name as it was. Throws IoError.
void WritePicture(const std::filesystem::path& path, const RgbImage& image, PictureFormat format);

// Encoded picture bytes into `path` through the scratch file path + ".tmp"
// (removed again when the write fails); a name without a folder is in the
// current folder. Throws IoError, a missing folder included.
void WritePictureBytes(const std::filesystem::path& path, const std::string& bytes);

// The formats chosen, in the order BMP, JPG, GIF.
std::vector<PictureFormat> ChosenFormats(const PictureFormats& formats);
// ".bmp", ".jpg", ".gif".
const char* PictureExtension(PictureFormat format);

// The picture of a table build: "fig.bmp", "fig.jpg", "fig.gif" for the
// chosen formats in the documents folder, replacing the previous ones.
// Returns the files written. Throws IoError (a missing folder included).
std::vector<std::filesystem::path> SavePicture(const WorkState& state, const RgbImage& image);

// The same in two steps: the files' contents, encoded without touching the
// disk (so on any thread), and their writing.
struct EncodedPicture {
    std::filesystem::path path;
    std::string bytes;
};
std::vector<EncodedPicture> EncodeTablePicture(const WorkState& state, const RgbImage& image);
std::vector<std::filesystem::path> WriteEncodedPictures(const WorkState& state,
                                                        const std::vector<EncodedPicture>& files);

// 1 + the largest number among the names of "*.GIF", "*.BMP" and "*.JPG"
// files in the folder; a name counts by its text up to the first "." read as
// an integer (0 when that is not a number).
int NextPictureNumber(const std::filesystem::path& folder);

// "Z": the picture under the next running number n as "n.bmp", "n.jpg",
// "n.gif" for the chosen formats. Returns the files written.
std::vector<std::filesystem::path> SaveNumberedPicture(const WorkState& state,
                                                       const RgbImage& image);

}  // namespace ks
