/*
 * Draws lines, rectangles and text in software into one flat buffer of RGB bytes, row by row from
 * the top. Lines and outlines reach the buffer through Plot, which applies the pen mode, and text
 * through Put, which does not; both drop pixels outside the canvas, while FillRect clips once and
 * then copies whole rows. Pen, brush and font settings are read at the moment of each call, so
 * they must be set beforehand. Glyphs come from one shared cache, and without a usable font
 * TextOut draws nothing while TextWidth falls back to an estimate. TakeRgb ends the drawing by
 * giving the buffer away.
 */
#include "view/pixel_canvas.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "core/cp1251.h"

#ifdef KS600_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace ks {

namespace {

// Gives 0xRRGGBB, the layout Get and Set also use: (255, 128, 0) becomes 0xFF8000.
std::uint32_t Pack(Color c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

#ifdef KS600_HAVE_FREETYPE

int FontPixels(int size) {
    // A size the drawing code never sets (0, negative, absurd) must not ask
    // the rasteriser for giant glyphs.
    return size <= 0 ? 11 : std::min(size, 256);
}

// One glyph as drawn at one size: set pixels row by row, its offset from the
// pen position on the baseline and the advance, whole pixels.
struct Glyph {
    // top counts upward from the baseline, so the first bitmap row lies at baseline - top.
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    // Pixel (i, j) is at j * width + i; the vector stays empty for a glyph without pixels, such as
    // a space.
    std::vector<bool> bits;
};

// The font face and the glyphs drawn so far. The drawing runs on one thread,
// so one shared face is enough.
class FontEngine {
  public:
    static FontEngine& Get() {
        static FontEngine engine;
        return engine;
    }
    // The destructor frees the FreeType handles, so a copy would free them a second time.
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // Must be true before Ascender or GlyphOf is called, since both use face_ without a check.
    bool Ready() const { return face_ != nullptr; }
    const std::string& File() const { return file_; }

    // FreeType gives the metric in 64ths of a pixel; adding 63 rounds up, so 645 (just over 10
    // pixels) becomes 11.
    int Ascender(int size) {
        SetSize(size);
        return static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
    }

    // The returned reference stays valid while more glyphs are added, because a std::map does not
    // move its entries.
    const Glyph& GlyphOf(int size, char32_t code) {
        const auto key = std::make_pair(size, code);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        SetSize(size);
        Glyph g;
        // Renders one bit per pixel, without grey edges. A glyph that fails to load is cached as
        // well, empty and with advance 0, so it is not tried again.
        if (FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            const FT_GlyphSlot slot = face_->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bm.width);
            g.rows = static_cast<int>(bm.rows);
            // Also 64ths of a pixel, but rounded to the nearest: 400 (6.25 pixels) becomes 6.
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            // The bits are copied out because the face has a single glyph slot, which the next
            // load overwrites.
            g.bits.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows),
                          false);
            for (int j = 0; j < g.rows; ++j) {
                // Rows are pitch bytes apart, which can be more than the pixels need, so the row
                // start cannot be worked out from the width.
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(j) * bm.pitch;
                for (int i = 0; i < g.width; ++i) {
                    // In a mono bitmap the leftmost pixel is the highest bit: pixel 10 is in byte
                    // 1 under the mask 0x20.
                    const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                        ? (row[i >> 3] & (0x80 >> (i & 7))) != 0
                                        : row[i] >= 128;
                    g.bits[static_cast<std::size_t>(j * g.width + i)] = on;
                }
            }
        }
        return cache_.emplace(key, std::move(g)).first->second;
    }

  private:
    FontEngine() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        // Liberation Sans has Arial's metrics, so texts take the room they
        // take on the analyst's screen; DejaVu Sans is on every fresh machine.
        static const char* const kCandidates[] = {
            "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
            "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        };
        // The first file that exists and opens wins, so the order of the list is the order of
        // preference.
        for (const char* path : kCandidates) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            if (FT_New_Face(library_, path, 0, &face_) == 0) {
                file_ = path;
                break;
            }
            face_ = nullptr;
        }
    }
    // The face goes first: closing the library also destroys its faces, and face_ would then be
    // dangling.
    ~FontEngine() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }

    // The size is a state of the face, so it has to be set before metrics are read or a glyph is
    // loaded. size_ starts at 0, which FontPixels never returns, so the first call always reaches
    // FreeType.
    void SetSize(int size) {
        if (size == size_) return;
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
        size_ = size;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::string file_;
    int size_ = 0;
    std::map<std::pair<int, char32_t>, Glyph> cache_;
};

// The Unicode code points of a CP1251 text.
std::vector<char32_t> CodePoints(std::string_view cp1251) {
    const std::string utf8 = Utf8(cp1251);
    std::vector<char32_t> out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many continuation bytes follow, each adding six bits: D0 96
        // gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1Fu)
                     : extra == 2 ? (b & 0x0Fu)
                                  : (b & 0x07u);
        ++i;
        for (; extra > 0 && i < utf8.size(); --extra, ++i)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
        out.push_back(c);
    }
    return out;
}

#endif

}  // namespace

// A negative size counts as 0, which leaves an empty buffer in which no pixel passes the bounds
// checks.
PixelCanvas::PixelCanvas(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
    Fill(colors::kWhite);
}

// Three bytes a pixel, red, green and blue, as the picture files take them.
std::uint32_t PixelCanvas::Get(std::size_t i) const {
    const std::uint8_t* p = pixels_.data() + 3 * i;
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// Neither Set nor Get checks the index; callers test the coordinates first.
void PixelCanvas::Set(std::size_t i, std::uint32_t v) {
    std::uint8_t* p = pixels_.data() + 3 * i;
    p[0] = static_cast<std::uint8_t>(v >> 16);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v);
}

Color PixelCanvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return colors::kWhite;
    return Rgb(Get(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)));
}

// Equal components make all bytes of the buffer the same, so one memset is enough; other colours
// need the pixel loop.
void PixelCanvas::Fill(Color c) {
    if (c.r == c.g && c.g == c.b) {
        std::memset(pixels_.data(), c.r, pixels_.size());  // white, black, greys
        return;
    }
    const std::size_t n = pixels_.size() / 3;
    const std::uint32_t v = Pack(c);
    for (std::size_t i = 0; i < n; ++i) Set(i, v);
}

void PixelCanvas::Put(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Set(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x),
        Pack(c));
}

// Combines the pen colour with the pixel already there, so plotting a point twice in Xor or NotXor
// restores it.
void PixelCanvas::Plot(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                          static_cast<std::size_t>(x);
    const std::uint32_t p = Get(i);
    const std::uint32_t c = Pack(pen().color);
    switch (pen().mode) {
        case PenMode::Copy:
            Set(i, c);
            break;
        case PenMode::Xor:
            Set(i, p ^ c);
            break;
        case PenMode::NotXor:
            // On white this shows the pen colour itself: 0xFFFFFF ^ 0xFF0000 is 0x00FFFF, inverted
            // 0xFF0000. The mask cuts off the high byte that the inversion sets.
            Set(i, ~(p ^ c) & 0xFFFFFF);
            break;
    }
}

std::vector<std::uint8_t> PixelCanvas::TakeRgb(int x, int y, int w, int h) && {
    w = std::max(w, 0);
    h = std::max(h, 0);
    const std::size_t need = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    if (pixels_.size() < need) pixels_.resize(need);  // only a picture larger than the canvas
    // Each byte goes to a place no later than the one it is read from, so
    // one pass from the start moves every pixel before it is overwritten.
    std::size_t out = 0;
    if (x >= 0 && y >= 0 && x + w <= width_ && y + h <= height_) {
        // Wholly inside: the rows moved up in place, each a block of bytes.
        std::uint8_t* const p = pixels_.data();
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(w);
        // Source and target rows may overlap, hence memmove. With a canvas 100 wide, x = 8, y = 0
        // and w = 84, row 1 moves from byte 324 to byte 252.
        for (int row = 0; row < h; ++row, out += rowBytes)
            std::memmove(p + out, p + 3 * (static_cast<std::size_t>(y + row) * width_ + x),
                         rowBytes);
        pixels_.resize(need);
        // With both sizes 0 the emptied canvas refuses every later pixel instead of indexing a
        // buffer it no longer owns.
        width_ = height_ = 0;
        return std::move(pixels_);
    }
    for (int row = 0; row < h; ++row) {
        const int sy = y + row;
        for (int col = 0; col < w; ++col) {
            const int sx = x + col;
            std::uint32_t v = 0xFFFFFF;
            if (sy >= 0 && sy < height_ && sx >= 0 && sx < width_ &&
                3 * (static_cast<std::size_t>(sy) * width_ + sx) >= out)
                v = Get(static_cast<std::size_t>(sy) * static_cast<std::size_t>(width_) +
                        static_cast<std::size_t>(sx));
            pixels_[out++] = static_cast<std::uint8_t>(v >> 16);
            pixels_[out++] = static_cast<std::uint8_t>(v >> 8);
            pixels_[out++] = static_cast<std::uint8_t>(v);
        }
    }
    pixels_.resize(need);
    width_ = height_ = 0;
    return std::move(pixels_);
}

// Bresenham's algorithm in whole numbers. The end point is not plotted, so joined segments do not
// plot their common point twice, and a line of no length draws nothing. From (0, 0) to (3, 1) it
// plots (0, 0), (1, 0) and (2, 1).
void PixelCanvas::DrawLine(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    while (x1 != x2 || y1 != y2) {
        Plot(x1, y1);
        // Taken once before both tests, because the first one changes err; when both hold, the
        // step is diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// right and bottom are exclusive. The brush colour replaces the pixels whatever the pen mode.
void PixelCanvas::FillRect(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    // Must come before the sizes are converted to unsigned, where a negative width would become
    // huge.
    if (left >= right || top >= bottom) return;
    // The first row pixel by pixel, the others copied from it.
    const std::uint32_t c = Pack(brush());
    const std::size_t first = static_cast<std::size_t>(top) * static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(left);
    for (int x = left; x < right; ++x) Set(first + static_cast<std::size_t>(x - left), c);
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(right - left);
    for (int y = top + 1; y < bottom; ++y)
        std::memcpy(pixels_.data() + 3 * (static_cast<std::size_t>(y) * width_ + left),
                    pixels_.data() + 3 * first, rowBytes);
}

// The fill comes first so that the outline lies on top, combined with the brush colour by the pen
// mode. With left = 2 and right = 6 the outline stands in columns 2 and 5.
void PixelCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    FillRect(left, top, right, bottom);
    for (int x = left; x < right; ++x) {
        Plot(x, top);
        Plot(x, bottom - 1);
    }
    // The corners are left out because the horizontal edges have plotted them, and a second Xor
    // would undo them.
    for (int y = top + 1; y < bottom - 1; ++y) {
        Plot(left, y);
        Plot(right - 1, y);
    }
}

const std::string& PixelCanvas::FontFile() {
#ifdef KS600_HAVE_FREETYPE
    return FontEngine::Get().File();
#else
    static const std::string none;
    return none;
#endif
}

// Adds up the same rounded advances by which TextOut moves its pen, so the measured width matches
// the drawn text.
int PixelCanvas::TextWidth(std::string_view text) {
#ifdef KS600_HAVE_FREETYPE
    FontEngine& engine = FontEngine::Get();
    if (engine.Ready()) {
        const int size = FontPixels(font().size);
        int width = 0;
        for (char32_t c : CodePoints(text)) width += engine.GlyphOf(size, c).advance;
        return width;
    }
#endif
    // CP1251 has one byte per character, so this allows 6 pixels for each: four characters give
    // 24.
    return static_cast<int>(text.size()) * 6;
}

// (x, y) is the top left corner of the unturned text and the point it turns about. Only set glyph
// pixels are drawn; the background shows through.
void PixelCanvas::TextOut(int x, int y, std::string_view text) {
#ifdef KS600_HAVE_FREETYPE
    FontEngine& engine = FontEngine::Get();
    if (text.empty() || !engine.Ready()) return;
    const int size = FontPixels(font().size);
    // Quarter turns exactly, so that a turned text keeps its pixels.
    const int turn = ((font().rotation % 360) + 360) % 360;
    double cs = 1, sn = 0;
    switch (turn) {
        case 0:
            break;
        case 90:
            cs = 0, sn = 1;
            break;
        case 180:
            cs = -1, sn = 0;
            break;
        case 270:
            cs = 0, sn = -1;
            break;
        default: {
            const double a = turn * 3.14159265358979323846 / 180.0;
            cs = std::cos(a);
            sn = std::sin(a);
        }
    }
    const int baseline = engine.Ascender(size);
    const Color color = font().color;
    int penX = 0;
    for (char32_t c : CodePoints(text)) {
        const Glyph& g = engine.GlyphOf(size, c);
        for (int j = 0; j < g.rows; ++j)
            for (int i = 0; i < g.width; ++i) {
                if (!g.bits[static_cast<std::size_t>(j * g.width + i)]) continue;
                // The pixel's centre in the unturned text (u along the line,
                // v downward), turned counter-clockwise about (x, y).
                const double u = penX + g.left + i + 0.5;
                const double v = baseline - g.top + j + 0.5;
                // At 90 degrees the text runs upward: about (10, 20), u = 0.5 and v = 2.5 give
                // 12.5 and 19.5, pixel (12, 19). floor is needed left of and above the canvas,
                // where a plain cast would pull -0.5 to 0 and draw on the edge.
                Put(static_cast<int>(std::floor(x + u * cs + v * sn)),
                    static_cast<int>(std::floor(y - u * sn + v * cs)), color);
            }
        penX += g.advance;
    }
#else
    (void)x;
    (void)y;
    (void)text;
#endif
}

}  // namespace ks
