// A canvas over a plain RGB buffer, for drawing without a window toolkit
// (benchmarks, headless checks). Lines and rectangles are exact; texts are
// not rasterised, their width is 6 pixels a character.
#pragma once

#include <cstdint>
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

    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int, int, std::string_view) override {}
    int TextWidth(std::string_view text) override { return static_cast<int>(text.size()) * 6; }

  protected:
    // Leaves out the last pixel, so polylines and XOR lines touch each pixel once.
    void DrawLine(int x1, int y1, int x2, int y2) override;

  private:
    void Plot(int x, int y);
    int width_, height_;
    std::vector<std::uint32_t> pixels_;  // 0xRRGGBB
};

}  // namespace ks
