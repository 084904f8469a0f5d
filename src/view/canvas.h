// The drawing surface every picture of the system is drawn on: the screen's
// backing image, a printer page, a picture file, a recording for tests.
// Coordinates are pixels with y growing downward. Texts are CP1251.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Color, Color) = default;
};

constexpr Color Rgb(std::uint32_t hex) {
    return Color{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                 static_cast<std::uint8_t>(hex)};
}

namespace colors {
constexpr Color kBlack = Rgb(0x000000);
constexpr Color kWhite = Rgb(0xFFFFFF);
constexpr Color kBlue = Rgb(0x0000FF);
constexpr Color kGreen = Rgb(0x008000);
constexpr Color kRed = Rgb(0xFF0000);
constexpr Color kOlive = Rgb(0x808000);
constexpr Color kNavy = Rgb(0x000080);
constexpr Color kFuchsia = Rgb(0xFF00FF);
constexpr Color kMaroon = Rgb(0x800000);
constexpr Color kTeal = Rgb(0x008080);
constexpr Color kPurple = Rgb(0x800080);
constexpr Color kGray = Rgb(0x808080);
constexpr Color kLime = Rgb(0x00FF00);
}  // namespace colors

// Copy paints the pen colour; Xor combines it with what is there, NotXor
// does the same and inverts, so drawing a line twice restores the picture.
enum class PenMode { Copy, Xor, NotXor };

struct Pen {
    Color color = colors::kBlack;
    int width = 1;
    PenMode mode = PenMode::Copy;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Font {
    Color color = colors::kBlack;
    int size = 11;     // pixel height
    int rotation = 0;  // degrees counter-clockwise; 90 reads upward
    friend bool operator==(const Font&, const Font&) = default;
};

// The pen, brush and font are plain state the drawing code sets before each
// operation; implementations read them when they draw.
class Canvas {
  public:
    virtual ~Canvas() = default;

    void SetPenColor(Color c) { pen_.color = c; }
    void SetPenWidth(int w) { pen_.width = w; }
    void SetPenMode(PenMode m) { pen_.mode = m; }
    void SetBrushColor(Color c) { brush_ = c; }
    void SetFontColor(Color c) { font_.color = c; }
    void SetFontSize(int pixels) { font_.size = pixels; }
    void SetFontRotation(int degrees) { font_.rotation = degrees; }

    const Pen& pen() const { return pen_; }
    Color brush() const { return brush_; }
    const Font& font() const { return font_; }
    int penX() const { return x_; }
    int penY() const { return y_; }

    void MoveTo(int x, int y) {
        x_ = x;
        y_ = y;
    }
    // A line with the pen from the current position; the end becomes current.
    void LineTo(int x, int y) {
        DrawLine(x_, y_, x, y);
        x_ = x;
        y_ = y;
    }
    // Outline with the pen, inside filled with the brush; covers
    // left..right-1, top..bottom-1.
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    // Brush only, same extent as Rectangle.
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    // (x, y) is the top-left corner of the text before the font's rotation;
    // a rotated text turns about that point.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual int TextWidth(std::string_view text) = 0;

  protected:
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;

  private:
    Pen pen_;
    Color brush_ = colors::kWhite;
    Font font_;
    int x_ = 0, y_ = 0;
};

}  // namespace ks
