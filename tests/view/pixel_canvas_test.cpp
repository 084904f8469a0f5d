/*
 * Draws on small in-memory canvases and checks the result pixel by pixel, with expected colours
 * and positions worked out by hand or taken from a second drawing. Pen, brush and font settings
 * belong to the canvas and must be set before the call that draws with them. The view cases first
 * fill a WorkState through ShowPoints and then let RedrawView paint it. Cases that need visible
 * glyphs ask HaveFont first and skip without a font file, and InkOf sums up which pixels a text
 * touched. The PNG cases are built only where KS600_HAVE_PNG is defined, and decode the bytes
 * again with libpng to compare them with the source image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "view/picture_files.h"
#include "view/pixel_canvas.h"
#include "view/png_file.h"
#include "view/redraw_view.h"
#include "support/program_folder.h"

#ifdef KS600_HAVE_PNG
#include <png.h>
#endif

namespace ks {
namespace {

using namespace colors;

// 400 points at 2 Hz, the first 200 seconds of them in a 400 x 300 canvas.
void ShowPoints(WorkState& s) {
    ViewReset(s, PixelArea{8, 30, 392, 292});
    s.samplingFrequency = 2;
    s.decimationWidth = 1;
    s.pointCount = 400;
    s.view.windowEnd = 200;
    s.chromatogramLoaded = true;
}

TEST(PixelCanvas, LinesLeaveOutTheirLastPixelAndXorUndoes) {
    PixelCanvas c(30, 20);
    c.Fill(Rgb(0x123456));
    c.SetPenColor(kRed);
    c.MoveTo(2, 3);
    c.LineTo(12, 3);
    EXPECT_EQ(c.At(2, 3), kRed);
    EXPECT_EQ(c.At(11, 3), kRed);
    EXPECT_EQ(c.At(12, 3), Rgb(0x123456));
    for (PenMode mode : {PenMode::Xor, PenMode::NotXor}) {
        c.SetPenMode(mode);
        c.MoveTo(5, 1);
        c.LineTo(5, 15);
        // Xor combines pen and canvas: 0xFF0000 over 0x123456 gives 0xED3456. NotXor is the
        // complement of that, 0x12CBA9. Over the red line the pen meets its own colour, so the
        // results are 0 and all ones.
        EXPECT_EQ(c.At(5, 8), mode == PenMode::Xor ? Rgb(0xED3456) : Rgb(0x12CBA9));
        EXPECT_EQ(c.At(5, 3), mode == PenMode::Xor ? kBlack : kWhite);  // over the red line
        // The start is set again so that the second line covers exactly the pixels of the first;
        // only then do both modes cancel out.
        c.MoveTo(5, 1);
        c.LineTo(5, 15);
        EXPECT_EQ(c.At(5, 8), Rgb(0x123456));
        EXPECT_EQ(c.At(5, 3), kRed);
    }
    // Off the buffer nothing is written and nothing fails.
    c.SetPenMode(PenMode::Copy);
    c.MoveTo(-50, -50);
    c.LineTo(100, 100);
    // No brush colour was set, so the white read at (29, 19) also pins the default brush, and
    // shows that a cut rectangle still fills up to the last pixel.
    c.FillRect(-5, -5, 100, 100);
    EXPECT_EQ(c.At(29, 19), kWhite);
}

TEST(PixelCanvas, RectangleOutlineAndFill) {
    PixelCanvas c(20, 20);
    c.SetPenColor(kNavy);
    c.SetBrushColor(kLime);
    // Right and bottom are exclusive, as in FillRect's callers' terms: the outline runs over
    // columns 2 to 9 and rows 3 to 11, and column 10 and row 12 stay untouched.
    c.Rectangle(2, 3, 10, 12);
    EXPECT_EQ(c.At(2, 3), kNavy);
    EXPECT_EQ(c.At(9, 11), kNavy);
    EXPECT_EQ(c.At(5, 6), kLime);
    EXPECT_EQ(c.At(10, 11), kWhite);
    EXPECT_EQ(c.At(9, 12), kWhite);
}

// The picture made in the canvas's own storage is the one read pixel by
// pixel, also where the area reaches below the canvas (white there).
TEST(PixelCanvas, PictureTakenInPlaceIsThePictureReadOut) {
    struct Case {
        const char* name;
        int top, bottom;
    } cases[] = {{"inside", 30, 90}, {"pastTheBottom", 30, 140}, {"wholeHeight", 0, 100}};
    for (const auto& c : cases) {
        // Each case needs a new canvas, because the previous one was moved from.
        PixelCanvas canvas(64, 100);
        canvas.SetBrushColor(Rgb(0x123456));
        canvas.FillRect(5, 10, 50, 95);
        canvas.SetPenColor(Rgb(0xFF8000));
        canvas.SetPenMode(PenMode::Xor);
        canvas.MoveTo(0, 0);
        // The diagonal crosses both the filled area and the white around it, so the picture holds
        // several colours with unequal channels and a swapped channel or shifted row would show.
        canvas.LineTo(63, 99);
        WorkState state;
        state.view.drawingArea.top = c.top;
        state.view.drawingArea.bottom = c.bottom;
        // The copying read must come first: the call below takes over the canvas's storage, and
        // the canvas must not be used after it.
        const RgbImage read = CapturePicture(canvas, state);
        const RgbImage taken = CapturePicture(std::move(canvas), state);
        EXPECT_EQ(taken.width, read.width) << c.name;
        EXPECT_EQ(taken.height, read.height) << c.name;
        EXPECT_EQ(taken.rgb, read.rgb) << c.name;
    }
}

TEST(PixelCanvas, RulerDrawnTwiceRestoresARedrawnView) {
    WorkState s;
    ShowPoints(s);
    // Samples are numbered from 1, and the ramp ends at 400 * 40 = 16000, which still fits in 16
    // bits.
    for (int p = 1; p <= 400; ++p)
        s.workSignal[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(p * 40);
    PixelCanvas c(400, 300);
    RedrawView(s, c);
    PixelCanvas before = c;
    // The draws cancel in pairs. The two at 200 undo each other, and this first one is undone by
    // the last, which works only if the ruler starts where RulerMoveTo(s, 19) puts it. RulerMoveTo
    // gets no canvas, so erasing the old position is the caller's job and has to happen before the
    // move.
    DrawRuler(c, s);
    RulerMoveTo(s, 200);
    DrawRuler(c, s);
    EXPECT_NE(c.At(200, 100), before.At(200, 100));
    DrawRuler(c, s);
    RulerMoveTo(s, 19);
    DrawRuler(c, s);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) ASSERT_EQ(c.At(x, y), before.At(x, y)) << x << "," << y;
}

// The pixels a text changed on a white canvas.
struct Ink {
    // The bounds start inside out so that the first pixel found sets all four. They mean nothing
    // while count is 0, so check count before using them.
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
};

// Pixels of another colour are counted and widen the box too. The flag is only ever raised, so the
// caller must start it at false.
Ink InkOf(const PixelCanvas& c, Color expected, bool* foreign = nullptr) {
    Ink ink;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Color p = c.At(x, y);
            if (p == kWhite) continue;
            if (p != expected && foreign) *foreign = true;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

bool HaveFont() {
    return !PixelCanvas::FontFile().empty();
}

TEST(PixelCanvasText, DrawsInTheFontColourWithinItsWidth) {
    if (!HaveFont()) GTEST_SKIP() << "no font file: texts are not drawn";
    for (const char* utf8 : {"мВ", "мин", "Метанол", "125", "Ж"}) {
        SCOPED_TRACE(utf8);
        const std::string text = Cp1251(utf8);
        PixelCanvas c(160, 40);
        // The pen's colour and mode belong to lines; a text ignores them.
        c.SetPenColor(kRed);
        c.SetPenMode(PenMode::Xor);
        c.SetFontColor(kTeal);
        c.SetFontSize(11);
        // The width depends on the font size, so it is measured after SetFontSize.
        const int width = c.TextWidth(text);
        c.TextOut(20, 10, text);
        bool foreign = false;
        const Ink ink = InkOf(c, kTeal, &foreign);
        EXPECT_FALSE(foreign);
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.left, 20);
        EXPECT_LE(ink.right, 20 + width);
        // The width measured is the room the text takes, up to its side bearings.
        EXPECT_GE(ink.right - ink.left + 1, width - 4);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.bottom, 10 + 14);  // 11 pixels with room for descenders
    }
    PixelCanvas c(10, 10);
    EXPECT_EQ(c.TextWidth(""), 0);
    EXPECT_LT(c.TextWidth("1"_cp), c.TextWidth("11"_cp));
    c.SetFontSize(22);
    // The temporary canvas still has its initial font size, which must therefore be smaller than
    // 22.
    EXPECT_GT(c.TextWidth("11"_cp), PixelCanvas(10, 10).TextWidth("11"_cp));
}

TEST(PixelCanvasText, CyrillicLettersComeFromTheirCodes) {
    if (!HaveFont()) GTEST_SKIP() << "no font file: texts are not drawn";
    // Turns a text into a string of 120 x 20 marks, so two drawings can be compared with one
    // equality.
    auto pixels = [](const std::string& text) {
        PixelCanvas c(120, 20);
        c.SetFontColor(kBlack);
        c.TextOut(2, 2, text);
        std::string out;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 120; ++x) out += c.At(x, y) == kBlack ? '#' : '.';
        return out;
    };
    // The Cyrillic capitals that look like Latin ones are drawn alike; read
    // as Latin-1 their codes would be accented letters (0xC0 "À", 0xD0 "Ð").
    EXPECT_EQ(pixels("АЕМНОРСТ"_cp), pixels("AEMHOPCT"));
    // Without this, a font drawing the same box, or nothing, for every Cyrillic code would pass
    // the comparison above.
    EXPECT_NE(pixels("Ж"_cp), pixels("Ш"_cp));
}

TEST(PixelCanvasText, TurnedTextReadsUpwardFromItsCorner) {
    if (!HaveFont()) GTEST_SKIP() << "no font file: texts are not drawn";
    const std::string text = "Бензол 12"_cp;
    PixelCanvas flat(120, 40), turned(40, 120);
    flat.SetFontColor(kRed);
    turned.SetFontColor(kRed);
    flat.TextOut(5, 5, text);
    turned.SetFontRotation(90);
    const int width = turned.TextWidth(text);
    // The width is measured along the text, so turning the font must not change it.
    EXPECT_EQ(width, flat.TextWidth(text));
    turned.TextOut(10, 110, text);
    // Turned counter-clockwise about (10, 110): the text's pixel (u, v) from
    // its corner lands at (10 + v, 110 - 1 - u).
    int count = 0;
    // The loop covers all of the flat canvas from (5, 5) on, which takes the turned reads outside
    // their canvas: v = 34 reads column 44 of 40 and u = 114 reads row -5. At must accept such
    // positions and not return red.
    for (int v = 0; v < 35; ++v)
        for (int u = 0; u < 115; ++u) {
            const bool set = flat.At(5 + u, 5 + v) == kRed;
            ASSERT_EQ(turned.At(10 + v, 109 - u) == kRed, set) << u << "," << v;
            count += set;
        }
    const Ink ink = InkOf(turned, kRed);
    // The loop only looks at mapped positions; equal totals show that the turned text left no ink
    // anywhere else.
    EXPECT_EQ(ink.count, count);
    EXPECT_LE(ink.bottom, 110);
    EXPECT_GE(ink.top, 110 - width);
    EXPECT_GE(ink.left, 10);
}

TEST(PixelCanvasText, TextsOffTheCanvasAreCut) {
    PixelCanvas c(20, 20);
    c.SetFontColor(kBlack);
    c.TextOut(-500, -500, "Метанол"_cp);
    c.SetFontRotation(90);
    c.TextOut(15, 5, "Метанол Метанол"_cp);
    c.SetFontSize(0);  // a size never set falls back to the view's font
    c.TextOut(30000, 30000, "1"_cp);
    // This case does not skip without a font file, so a character must measure at least one pixel
    // even when texts are not drawn.
    EXPECT_GE(c.TextWidth("1"_cp), 1);
}

TEST(PixelCanvasText, RedrawnViewCarriesItsLabels) {
    if (!HaveFont()) GTEST_SKIP() << "no font file: texts are not drawn";
    WorkState s;
    ShowPoints(s);
    PixelCanvas c(400, 300);
    c.SetFontColor(kNavy);
    RedrawView(s, c);
    // "мин" left of the first minute on the time axis, in the font's navy,
    // where the frame leaves only white.
    const PixelArea f = s.view.plotFrame;
    int navy = 0;
    for (int y = s.view.drawingArea.top; y < f.top - 4; ++y)
        for (int x = f.left + 4; x < f.left + 20; ++x) navy += c.At(x, y) == kNavy;
    // A small minimum instead of an exact shape, since the glyphs depend on the font file found.
    EXPECT_GT(navy, 5);
}

#ifdef KS600_HAVE_PNG
RgbImage DecodePng(const std::string& bytes) {
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&info, bytes.data(), bytes.size())) return {};
    // The format is set after the header is read, because reading it fills in the file's own
    // format. libpng then converts to three bytes a pixel, and the row stride of 0 below means
    // rows without padding, as RgbImage stores them.
    info.format = PNG_FORMAT_RGB;
    RgbImage out(static_cast<int>(info.width), static_cast<int>(info.height));
    if (!png_image_finish_read(&info, nullptr, out.rgb.data(), 0, nullptr)) return {};
    return out;
}

TEST(PngFile, DecodesToTheSamePixels) {
    RgbImage image(7, 3);
    image.Set(0, 0, kRed);
    // The last pixel of the 7 x 3 image; together with the first and a middle one it exposes
    // swapped rows, columns or channels.
    image.Set(6, 2, Rgb(0x123456));
    image.Set(3, 1, kNavy);
    const std::string bytes = PngBytes(image);
    // A PNG signature has one non-text byte before these three letters.
    ASSERT_EQ(bytes.substr(1, 3), "PNG");
    const RgbImage back = DecodePng(bytes);
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 3);
    EXPECT_EQ(back.rgb, image.rgb);
    EXPECT_THROW(PngBytes(RgbImage()), IoError);
}

TEST(PngFile, FailedWriteKeepsThePreviousFile) {
    const ProgramFolder folder("ks_png_test");
    const auto dir = folder.Root() / "pictures";
    std::filesystem::create_directories(dir);
    const auto file = dir / "view.png";
    RgbImage image(40, 30, kTeal);
    WritePng(file, image);
    EXPECT_EQ(DecodePng(ReadBytes(file)).rgb, image.rgb);

    const std::string before = ReadBytes(file);
    // The hook makes the write fail when it returns false. It lives outside this test's objects,
    // so it has to be cleared again before any later write.
    SetWriteFault([](const std::filesystem::path&, std::size_t) { return false; });
    EXPECT_THROW(WritePng(file, RgbImage(40, 30, kRed)), IoError);
    SetWriteFault(nullptr);
    EXPECT_EQ(ReadBytes(file), before);
    // One entry means that the failed write left no partial or temporary file beside the old
    // picture.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    try {
        WritePng(dir / "absent" / "view.png", image);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const IoError& e) {
        // The message must name the path, so that a user can tell which folder is missing.
        EXPECT_NE(std::string(e.what()).find("absent"), std::string::npos);
    }
}
#endif
}  // namespace
}  // namespace ks
