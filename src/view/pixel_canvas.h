// A canvas over a plain RGB buffer, for drawing without a window toolkit
// (the batch tool's pictures, benchmarks, headless checks). Lines and
// rectangles are exact. Texts are drawn with FreeType in Liberation Sans (the
// metric twin of the view's Arial), else DejaVu Sans, without antialiasing as
// the window's canvas draws them, so every text pixel has the font colour.
// Without FreeType or without a font file, texts are not drawn and measure 6
// pixels a character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/canvas.h"

namespace ks {

class PixelCanvas : public Canvas {
  public:
    PixelCanvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Color At(int x, int y) const;
    void Fill(Color c);
    // The pixels of the columns x .. x + w - 1 of rows y .. y + h - 1 as RGB
    // bytes, row after row (rows outside the canvas white), made in the
    // canvas's own storage, which goes with them: the canvas is empty
    // afterwards. A picture taken so costs no second image.
    std::vector<std::uint8_t> TakeRgb(int x, int y, int w, int h) &&;

    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom) override;
    // Font colour over what is there (no background), turned about (x, y) by
    // the font's rotation; the pen mode does not apply to texts.
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;

    // The font file texts are drawn with; empty when texts cannot be drawn.
    static const std::string& FontFile();

  protected:
    // Leaves out the last pixel, so polylines and XOR lines touch each pixel once.
    void DrawLine(int x1, int y1, int x2, int y2) override;

  private:
    void Plot(int x, int y);
    void Put(int x, int y, Color c);
    std::uint32_t Get(std::size_t i) const;
    void Set(std::size_t i, std::uint32_t v);
    int width_, height_;
    // Three bytes a pixel, red, green, blue: the storage becomes an RGB
    // picture in place, each row moved as one block.
    std::vector<std::uint8_t> pixels_;
};

}  // namespace ks
