/*
 * Checks how a picture of the view is encoded, saved and cut out of the paint area. BMP, JPEG and
 * GIF bytes are decoded again and compared with the source image, and the GIF coder is held byte
 * for byte to what the GIF library writes for the same palette indexes. Tests on files work in a
 * documents folder the fixture makes, check fixed and running names, and make a write fail to see
 * that the old picture stays. The capture tests check offsets, size and the rows outside the
 * image.
 */
#include "view/picture_files.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "view/pixel_canvas.h"
#include "support/program_folder.h"

namespace fs = std::filesystem;
using namespace ks;

namespace {

// Four coloured quadrants on white with a one-pixel black frame: enough to see
// orientation, channel order and row padding (width 7 pads BMP rows).
RgbImage Sample(int w = 7, int h = 5) {
    RgbImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The halves are whole numbers: at 7 by 5 the borders fall at x = 3 and y = 2, so the
            // quadrants are unequal and a mirrored picture differs from the original.
            Color c = x < w / 2 ? (y < h / 2 ? colors::kRed : colors::kBlue)
                                : (y < h / 2 ? colors::kGreen : colors::kWhite);
            // Black covers the top row and the left column, so a flip in either direction moves
            // it.
            if (x == 0 || y == 0) c = colors::kBlack;
            img.Set(x, y, c);
        }
    return img;
}

std::uint32_t U32(const std::string& b, std::size_t at) {
    // The value is little-endian: 07 00 00 00 gives 7. Bytes go through uint8_t because char may
    // be signed, and a byte from 0x80 up would then spread its sign over the higher bits. The top
    // byte is widened before the shift to keep bit 31 out of a signed int.
    return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8 | std::uint8_t(b[at + 2]) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// A tiny BMP reader for 24-bit bottom-up files.
RgbImage ParseBmp(const std::string& b) {
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(U32(b, 2), b.size());
    // A positive height in a BMP header means that rows are stored from the bottom up, which the
    // row arithmetic below relies on.
    const int w = static_cast<int>(U32(b, 18)), h = static_cast<int>(U32(b, 22));
    EXPECT_EQ(std::uint8_t(b[28]), 24);
    EXPECT_EQ(U32(b, 30), 0u);
    // Rows are padded to a multiple of 4 bytes: width 7 takes 21 bytes and is stored as (21 + 3) /
    // 4 * 4 = 24.
    const std::size_t data = U32(b, 10), row = (w * 3 + 3) / 4 * 4;
    EXPECT_EQ(b.size(), data + row * h);
    RgbImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The first stored row is the bottom one, so row y of the image is row h - 1 - y of
            // the file. A pixel is stored as blue, green, red and is turned round when it is set.
            const std::size_t at = data + row * (h - 1 - y) + x * 3;
            img.Set(x, y,
                    Color{std::uint8_t(b[at + 2]), std::uint8_t(b[at + 1]), std::uint8_t(b[at])});
        }
    return img;
}

RgbImage DecodeJpeg(const std::string& bytes, bool* progressive) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    // err has to be filled before jpeg_create_decompress, which can already report through it. The
    // standard handler ends the process on a fatal error.
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Whether there are several scans is known once the header is read, so the answer is taken
    // after this call. A sequential picture split into several scans would count as progressive
    // too.
    jpeg_read_header(&info, TRUE);
    *progressive = jpeg_has_multiple_scans(&info);
    // Has to be set after the header is read and before decompression starts; the 3 bytes per
    // pixel used below rest on it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    RgbImage img(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
        // output_scanline moves on with the rows read, so the target row is worked out anew in
        // each pass.
        JSAMPROW row = img.rgb.data() + info.output_scanline * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return img;
}

struct GifRead {
    RgbImage image;
    std::vector<Color> map;
};

GifRead DecodeGif(const fs::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr);
    GifRead out;
    // A function with a result cannot use ASSERT, so after a failed open it returns an empty image
    // and map, and the caller's size checks fail.
    if (gif == nullptr) return out;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    const ColorMapObject* map = gif->SColorMap;
    // Padding entries are copied too, so the caller sees the full size of the table.
    for (int i = 0; map != nullptr && i < map->ColorCount; ++i)
        out.map.push_back(Color{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    // Pixels are indexed by the screen width, which fits because the frame covers the whole
    // screen. An index outside the colour map makes at() throw.
    const SavedImage& frame = gif->SavedImages[0];
    out.image = RgbImage(gif->SWidth, gif->SHeight);
    for (int y = 0; y < gif->SHeight; ++y)
        for (int x = 0; x < gif->SWidth; ++x)
            out.image.Set(x, y, out.map.at(frame.RasterBits[y * gif->SWidth + x]));
    DGifCloseFile(gif, &error);
    return out;
}

int Distance(Color a, Color b) {
    // Takes the largest of the three channel differences, so that one channel far off is not
    // averaged away.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class PictureFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The documents folder of the program folder's HOME.
        state.documentsFolder = folder_.Root() / "ksdoc";
        // Saving does not create this folder: when it is missing, SavePicture throws, as the
        // failure test shows.
        fs::create_directories(state.documentsFolder);
    }
    // The content x lets a test see whether a file was replaced.
    void Touch(const std::string& name) { std::ofstream(state.documentsFolder / name) << "x"; }
    // The comparisons below count on the names coming in alphabetical order.
    std::vector<std::string> Names() { return ListFiles(state.documentsFolder, "*.*"); }
    ProgramFolder folder_{"ks_pictures"};
    WorkState state;
};

}  // namespace

// The results fit squared distance: 0xFF8080 is 95*95 + 32*32 + 36*36 = 11345 from 0xA0A0A4 and
// 63*63 + 64*64 + 64*64 = 12161 from 0xC0C0C0. By the largest single channel 0xC0C0C0 would win,
// 64 against 95. 0x404040 is a tie, 64 per channel from both black and 0x808080.
TEST(SystemPaletteTest, NearestColour) {
    struct Case {
        std::uint32_t in, out;
    } cases[] = {
        {0x000000, 0x000000}, {0xFFFFFF, 0xFFFFFF}, {0x0000FF, 0x0000FF},  // exact
        {0x1E1E1E, 0x000000}, {0xF0F0F0, 0xFFFBF0}, {0x7F0000, 0x800000},
        {0xC8C8C8, 0xC0C0C0}, {0x909090, 0x808080}, {0x989898, 0xA0A0A4},
        {0xFF8080, 0xA0A0A4}, {0xFF4040, 0xFF0000}, {0x00E0E0, 0x00FFFF},
        {0xB0D0F0, 0xA6CAF0}, {0x804000, 0x800000}, {0x404040, 0x000000},  // ties: the lower index
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemPalette()[NearestSystemColor(Rgb(c.in))], Rgb(c.out)) << std::hex << c.in;
    // Every palette colour maps to itself.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(NearestSystemColor(SystemPalette()[i]), i);
}

TEST(PictureEncodingTest, BmpIsPlain24BitBottomUp) {
    const RgbImage in = Sample();
    // 24 bits per pixel lose nothing, so the pixels must agree exactly. ParseBmp checks the header
    // and the file size on the way.
    const RgbImage out = ParseBmp(BmpBytes(in));
    ASSERT_EQ(out.width, 7);
    ASSERT_EQ(out.height, 5);
    EXPECT_EQ(out.rgb, in.rgb);
}

TEST(PictureEncodingTest, JpegDecodesBackAsBaseline) {
    // The quadrant borders fall at x = 32 and y = 24, and the four points compared below lie at
    // least 10 pixels from them and from the black lines.
    const RgbImage in = Sample(64, 48);
    // Starts as true, so the check passes only if DecodeJpeg has set it.
    bool progressive = true;
    const RgbImage out = DecodeJpeg(JpegBytes(in), &progressive);
    EXPECT_FALSE(progressive);
    ASSERT_EQ(out.width, 64);
    ASSERT_EQ(out.height, 48);
    // Away from the edges lossy coding stays close to the original colours.
    for (auto [x, y] : {std::pair{12, 10}, {50, 10}, {12, 40}, {50, 40}})
        EXPECT_LE(Distance(out.At(x, y), in.At(x, y)), 24) << x << "," << y;
}

TEST_F(PictureFolder, GifHasSystemPaletteAndNearestColours) {
    RgbImage in = Sample(9, 6);
    // Cream, 0xFFFBF0, is 15, 11 and 0 away in the three channels, white 15 in each.
    in.Set(8, 5, Rgb(0xF0F0F0));  // off-palette: becomes cream
    const fs::path path = state.documentsFolder / "a.gif";
    WritePicture(path, in, PictureFormat::Gif);
    const GifRead read = DecodeGif(path);
    // A GIF colour table holds a power of two entries, so twenty colours need 32.
    ASSERT_EQ(read.map.size(), 32u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(read.map[i], SystemPalette()[i]);
    ASSERT_EQ(read.image.width, 9);
    ASSERT_EQ(read.image.height, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(read.image.At(x, y), SystemPalette()[NearestSystemColor(in.At(x, y))]);
    EXPECT_EQ(read.image.At(8, 5), Rgb(0xFFFBF0));
    EXPECT_EQ(read.image.At(1, 1), colors::kRed);
}

// The GIF coder gives the bytes the GIF library gives for the same palette
// indexes: pictures of few and of many colours, long runs that fill the code
// table many times over, and sizes that end codes and blocks anywhere.
std::string GifByTheLibrary(const RgbImage& image) {
    std::string out;
    int error = 0;
    // EGifOpen keeps the address of out as UserData, through which the callback finds the string.
    // The callback has to return the number of bytes taken, since a smaller number counts as a
    // write error.
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            static_cast<std::string*>(g->UserData)
                ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
            return n;
        },
        &error);
    // Entries 20 to 31 stay zero, and the coder has to write the same zeros to match.
    GifColorType colours[32] = {};
    for (std::size_t i = 0; i < SystemPalette().size(); ++i)
        colours[i] = {SystemPalette()[i].r, SystemPalette()[i].g, SystemPalette()[i].b};
    ColorMapObject* map = GifMakeMapObject(32, colours);
    // The screen descriptor comes first, then the image descriptor, then the lines from top to
    // bottom. The library makes its own copy of the map, so this one still has to be freed here.
    EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.width));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            line[static_cast<std::size_t>(x)] =
                static_cast<GifPixelType>(NearestSystemColor(image.At(x, y)));
        EGifPutLine(gif, line.data(), image.width);
    }
    GifFreeMapObject(map);
    // Closing writes the end of the stream, so out is complete only after this call.
    EGifCloseFile(gif, &error);
    return out;
}

TEST(PictureEncodingTest, GifCoderGivesTheLibrarysBytes) {
    // One generator with a fixed seed runs through the cases in list order, so adding or moving a
    // random case changes the pictures of those after it.
    std::mt19937 gen(7);
    // colourAt is called row by row from left to right, which fixes the order in which random
    // colours are drawn.
    auto paletteImage = [&](int w, int h, auto colourAt) {
        RgbImage img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.Set(x, y, colourAt(x, y));
        return img;
    };
    auto anyOf = [&](int n) {
        // n is copied because the returned lambda outlives the call to anyOf; gen is held by
        // reference and moves on from one picture to the next.
        return [&, n](int, int) {
            return SystemPalette()[std::uniform_int_distribution<int>(0, n - 1)(gen)];
        };
    };
    struct Case {
        const char* name;
        RgbImage image;
    } cases[] = {
        {"onePixel", RgbImage(1, 1)},
        {"oneColourLarge", RgbImage(1024, 640)},
        {"twoColoursNoise", paletteImage(301, 97, anyOf(2))},
        {"allTwentyColoursNoise", paletteImage(640, 480, anyOf(20))},
        {"stripes",
         paletteImage(333, 211,
                      [](int x, int y) {
                          return SystemPalette()[static_cast<std::size_t>((x / 7 + y / 3) % 20)];
                      })},
        {"offPaletteShades", paletteImage(129, 65,
                                          [](int x, int y) {
                                              // At x = 128 the product is 256, which the cast
                                              // turns into 0. The exact shade does not matter,
                                              // since both coders get the same image.
                                              return Color{static_cast<std::uint8_t>(x * 2),
                                                           static_cast<std::uint8_t>(y * 4),
                                                           static_cast<std::uint8_t>(x ^ y)};
                                          })},
        {"sample", Sample(9, 6)},
        {"twoPixels",
         paletteImage(2, 1, [](int x, int) { return x ? colors::kBlack : colors::kWhite; })},
        {"lastPixelOtherwise", paletteImage(11, 7,
                                            [](int x, int y) {
                                                // A single red pixel in the last place, so a run has
                                                // to be ended one pixel before the data ends.
                                                return x == 10 && y == 6 ? colors::kRed
                                                                         : colors::kWhite;
                                            })},
        // Longer than the table can hold in codes, in one row and across rows.
        {"runLongerThanTheTableInOneRow",
         paletteImage(
             30000, 2,
             [](int x, int y) { return x == 29999 && y == 0 ? colors::kBlack : colors::kWhite; })},
        {"runsAcrossManyRows", paletteImage(13, 3000,
                                            [](int x, int y) {
                                                // Of the 39000 pixels, 7918, 15837, 23756 and 31675
                                                // are blue, so a white run of 7918 pixels passes
                                                // through about 609 rows of 13.
                                                const int i = y * 13 + x;
                                                return i % 7919 == 7918 ? colors::kBlue
                                                                        : colors::kWhite;
                                            })},
        // Single other pixels at distances 1, 2, 3, ..., then at
        // random distances.
        {"runsCutAtGrowingDistances",
         paletteImage(997, 211,
                      [](int x, int y) {
                          const long i = long{y} * 997 + x;
                          // Black falls on the numbers k(k + 1) / 2, which are 0, 1, 3, 6, 10 and
                          // so on. For such an i, 2i = k*k + k lies between k*k and (k + 1)*(k +
                          // 1), so the root cut to a whole number gives k back. For i = 2 it gives
                          // k = 2 and 3, not 2, so the pixel is white.
                          const long k = static_cast<long>(std::sqrt(2.0 * double(i)));
                          return k * (k + 1) / 2 == i ? colors::kBlack : colors::kWhite;
                      })},
        {"runsCutAtRandomDistances",
         [&] {
             RgbImage img(701, 307);
             // On average 99 pixels lie between two cuts. A gap of 0 can come up, and the 1 added
             // in the loop step still moves i on.
             std::geometric_distribution<int> gap(0.01);
             for (long i = gap(gen); i < 701L * 307; i += 1 + gap(gen))
                 img.Set(static_cast<int>(i % 701), static_cast<int>(i / 701),
                         SystemPalette()[static_cast<std::size_t>(i % 3)]);
             return img;
         }()},
        // Noise fills the table quickly, so resets come inside runs of
        // every length.
        {"runsStraddlingTableResets",
         [&] {
             RgbImage img(509, 997);
             std::uniform_int_distribution<int> colour(0, 19), length(0, 700);
             long i = 0;
             const long n = 509L * 997;
             while (i < n) {
                 // A round is 0 to 70 pixels of noise and then a run of 0 to 700 pixels in one
                 // colour. The test of i against n ends either loop at the last pixel of the
                 // image.
                 for (int k = length(gen) / 10; k > 0 && i < n; --k, ++i)
                     img.Set(static_cast<int>(i % 509), static_cast<int>(i / 509),
                             SystemPalette()[static_cast<std::size_t>(colour(gen))]);
                 const Color c = SystemPalette()[static_cast<std::size_t>(colour(gen))];
                 for (int k = length(gen); k > 0 && i < n; --k, ++i)
                     img.Set(static_cast<int>(i % 509), static_cast<int>(i / 509), c);
             }
             return img;
         }()},
        // Runs only: the table fills with runs and with the strings where
        // one run meets the next, and resets come inside runs.
        {"runsOnlyAcrossResets",
         [&] {
             RgbImage img(1019, 1009);
             // Lengths start at 1, so each pass of the outer loop moves i on; with 0 allowed, a
             // pass could draw nothing.
             std::uniform_int_distribution<int> colour(0, 19), length(1, 200);
             const long n = 1019L * 1009;
             for (long i = 0; i < n;) {
                 const Color c = SystemPalette()[static_cast<std::size_t>(colour(gen))];
                 for (int k = length(gen); k > 0 && i < n; --k, ++i)
                     img.Set(static_cast<int>(i % 1019), static_cast<int>(i / 1019), c);
             }
             return img;
         }()},
        // Rows that repeat the row above, narrower and wider than the
        // sixteen pixels the colours are taken by.
        {"narrowRepeatedRows",
         paletteImage(7, 40,
                      [](int x, int y) {
                          // x * 3 reaches 18 at x = 6, inside the twenty entries. Rows 3 to 30 are
                          // equal and lie between white rows that repeat as well.
                          return y < 3 || y > 30 ? colors::kWhite
                                                 : SystemPalette()[static_cast<std::size_t>(x * 3)];
                      })},
        {"wideRepeatedRows",
         paletteImage(53, 40,
                      [](int x, int y) {
                          // 53 pixels are three groups of sixteen and five left over, so repeated
                          // rows are tried on full groups and on a remainder.
                          return y < 3 || y > 30
                                     ? colors::kWhite
                                     : SystemPalette()[static_cast<std::size_t>(x % 20)];
                      })},
        // Rows wider than the coder's block of indexes, repeated.
        {"rowsWiderThanABlock",
         paletteImage(
             40000, 3,
             [](int x, int) { return SystemPalette()[static_cast<std::size_t>((x / 5) % 20)]; })},
        // Neighbours that differ in one byte only, in each of the three.
        {"coloursDifferingInOneChannel", paletteImage(263, 41,
                                                      [](int x, int y) {
                                                          // White differs from each of the other three in one
                                                          // channel, so a comparison that leaves out a channel
                                                          // would take two neighbours for one colour.
                                                          static const Color four[] = {
                                                              colors::kWhite, Rgb(0xFFFF00),
                                                              Rgb(0x00FFFF), Rgb(0xFF00FF)};
                                                          const int i = y * 263 + x;
                                                          // The divisor runs from 1 to 7, so neighbours jump
                                                          // among the four instead of following a plain cycle:
                                                          // i = 13 gives 13 / 7 = 1, and i = 14 gives 14 % 4 =
                                                          // 2.
                                                          return four[(i / (1 + i % 7)) % 4];
                                                      })},
        // Different colours of one palette index make one run.
        {"shadesOfOneIndex", paletteImage(257, 33,
                                          [](int x, int y) {
                                              // All three shades map to white. 0xF8FFFF is the
                                              // furthest, 49 away in squares, but cream is 49 + 16
                                              // + 225 = 290 away.
                                              return (x + y) % 3
                                                         ? Rgb(0xFEFEFE)
                                                         : (x % 5 ? colors::kWhite : Rgb(0xF8FFFF));
                                          })},
        {"likeTheView",
         [&] {
             // White, a grey grid of off-palette shades, black axes, a blue
             // curve two pixels wide and a few dark boxes where text is.
             RgbImage img(1024, 640);
             for (int y = 0; y < 640; ++y)
                 for (int x = 0; x < 1024; ++x) {
                     // Both greys have the palette index of 0xC0C0C0, so the colour changes along
                     // a vertical grid line while the index does not.
                     if (x % 64 == 40 || y % 50 == 30)
                         img.Set(x, y, Rgb(y % 2 ? 0xC8C8C8 : 0xC0C0C0));
                     // Has to follow the grid: x = 40 is also a grid column, and the axis must
                     // cover it.
                     if (x == 40 || y == 600) img.Set(x, y, colors::kBlack);
                 }
             for (int x = 41; x < 1024; ++x) {
                 // The sine is damped and stays within 250 of row 300, so the curve and its second
                 // row lie between 50 and 551, inside the picture.
                 const int y =
                     300 + static_cast<int>(250 * std::sin(x / 37.0) * std::exp(-x / 900.0));
                 img.Set(x, y, colors::kBlue);
                 img.Set(x, y + 1, colors::kBlue);
             }
             // The last box ends before x = 60 + 880 + 30 = 970 and row 622, inside the 1024 by
             // 640 picture.
             for (int b = 0; b < 12; ++b)
                 for (int y = 610; y < 622; ++y)
                     for (int x = 60 + b * 80; x < 60 + b * 80 + 30; ++x)
                         if ((x * 7 + y * 3) % 5 < 2) img.Set(x, y, colors::kBlack);
             return img;
         }()},
    };
    for (const auto& c : cases) EXPECT_EQ(GifBytes(c.image), GifByTheLibrary(c.image)) << c.name;
}

TEST(PictureEncodingTest, EmptyImageIsRefused) {
    // Has no pixels at all; each of the three encoders has to throw instead of returning a header
    // without data.
    const RgbImage empty;
    EXPECT_THROW(BmpBytes(empty), IoError);
    EXPECT_THROW(JpegBytes(empty), IoError);
    EXPECT_THROW(GifBytes(empty), IoError);
}

TEST_F(PictureFolder, SavePictureWritesFixedNamesOfChosenFormats) {
    Touch("fig.jpg");
    // The flags stand for BMP, JPEG and GIF in this order.
    state.pictureFormats = {true, false, true};
    const auto written = SavePicture(state, Sample());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"fig.bmp", "fig.gif", "fig.jpg"}));
    EXPECT_EQ(ParseBmp(ReadBytes(state.documentsFolder / "fig.bmp")).rgb, Sample().rgb);
    // An unchosen format keeps its old file.
    EXPECT_EQ(ReadBytes(state.documentsFolder / "fig.jpg"), "x");
    // A second build replaces the pictures.
    SavePicture(state, Sample(3, 2));
    EXPECT_EQ(ParseBmp(ReadBytes(state.documentsFolder / "fig.bmp")).width, 3);
}

TEST_F(PictureFolder, RunningNumbers) {
    // Only *.GIF, *.BMP and *.JPG count, whatever the case; a name that is not
    // a number counts as 0.
    for (const char* n : {"3.jpg", "7.bmp", "fig.gif", "12.txt", "x9.gif", "5.GIF"}) Touch(n);
    // 3, 7 and 5 count, fig and x9 give 0, and 12.txt is no picture, so the largest number is 7
    // and the next one 8.
    EXPECT_EQ(NextPictureNumber(state.documentsFolder), 8);
    state.pictureFormats = {true, false, true};
    const auto written = SaveNumberedPicture(state, Sample());
    ASSERT_EQ(written.size(), 2u);
    // The number is found once for the whole save; if it were looked up again after the BMP was
    // written, the GIF would become 9.gif.
    EXPECT_EQ(written[0].filename(), "8.bmp");
    EXPECT_EQ(written[1].filename(), "8.gif");
    EXPECT_EQ(NextPictureNumber(state.documentsFolder), 9);
}

TEST_F(PictureFolder, EmptyFolderStartsAtOneAndNoFormatWritesNothing) {
    // With no pictures the largest number counts as 0, so the first one is 1.
    EXPECT_EQ(NextPictureNumber(state.documentsFolder), 1);
    state.pictureFormats = {false, false, false};
    EXPECT_TRUE(SaveNumberedPicture(state, Sample()).empty());
    EXPECT_TRUE(SavePicture(state, Sample()).empty());
    EXPECT_TRUE(Names().empty());
}

TEST_F(PictureFolder, FailuresKeepThePreviousPicture) {
    state.pictureFormats = {true, false, false};
    SavePicture(state, Sample());
    const std::string before = ReadBytes(state.documentsFolder / "fig.bmp");
    // The fault stays on until it is set to nullptr. EXPECT_THROW lets the test go on to that line
    // even when nothing is thrown; with the fault left on, later writes would fail too.
    SetWriteFault([](const fs::path&, std::size_t) { return false; });
    EXPECT_THROW(SavePicture(state, Sample(3, 3)), IoError);
    SetWriteFault(nullptr);
    EXPECT_EQ(ReadBytes(state.documentsFolder / "fig.bmp"), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"fig.bmp"});  // no scratch left

    // A missing documents folder is an I/O error naming it.
    state.documentsFolder /= "absent";
    try {
        SavePicture(state, Sample());
        // FAIL returns from the test and throws nothing, so the catch below cannot take it for the
        // expected error.
        FAIL();
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("absent"), std::string::npos);
    }
    EXPECT_THROW(NextPictureNumber(state.documentsFolder), IoError);
}

TEST(CapturePictureTest, TakesTheDrawingAreaInsetFromTheSides) {
    PixelCanvas area(40, 30);
    // Black surrounds the white drawing area, so a cut that is one pixel off brings black into the
    // picture.
    area.Fill(colors::kBlack);
    area.SetBrushColor(colors::kWhite);
    area.FillRect(8, 5, 32, 25);
    area.SetBrushColor(colors::kRed);
    // The right and bottom edges are left out, so this is the single pixel (8, 5), the first of
    // the drawing area. The blue one is (31, 24), which lands at (31 - 8, 24 - 5) = (23, 19).
    area.FillRect(8, 5, 9, 6);
    area.SetBrushColor(colors::kBlue);
    area.FillRect(31, 24, 32, 25);
    WorkState state;
    state.view.drawingArea = {8, 5, 32, 25};
    const RgbImage pic = CapturePicture(area, state);
    ASSERT_EQ(pic.width, 24);
    ASSERT_EQ(pic.height, 20);
    EXPECT_EQ(pic.At(0, 0), colors::kRed);
    EXPECT_EQ(pic.At(23, 19), colors::kBlue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) EXPECT_NE(pic.At(x, y), colors::kBlack) << x << "," << y;
}

TEST(CapturePictureTest, RowsBeyondThePaintAreaStayWhite) {
    // The window sets the drawing area's bottom from its table panel, which
    // may lie below the image: the rows there are white and never read.
    PixelCanvas area(30, 10);
    area.Fill(colors::kBlack);
    WorkState state;
    // The image has 10 rows, so rows 6 to 9 of this area lie on it and rows 10 to 13 below it. The
    // picture is 22 - 8 = 14 wide and 14 - 6 = 8 high.
    state.view.drawingArea = {8, 6, 22, 14};
    int asked = 0;
    PaintArea counted = PaintAreaOf(area);
    // Stands in for the pixel reader, so that reads are counted and a position outside the image
    // fails at once.
    counted.at = [&](int x, int y) {
        ++asked;
        EXPECT_TRUE(x >= 0 && x < 30 && y >= 0 && y < 10) << x << "," << y;
        return area.At(x, y);
    };
    const RgbImage pic = CapturePicture(counted, state);
    ASSERT_EQ(pic.width, 14);
    ASSERT_EQ(pic.height, 8);
    // One read for each of the 56 pixels that lie on the image and none for the four rows below
    // it.
    EXPECT_EQ(asked, 14 * 4);
    EXPECT_EQ(pic.At(0, 3), colors::kBlack);
    EXPECT_EQ(pic.At(13, 3), colors::kBlack);
    EXPECT_EQ(pic.At(0, 4), colors::kWhite);
    EXPECT_EQ(pic.At(13, 7), colors::kWhite);
}
