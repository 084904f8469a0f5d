#include "view/pixel_canvas.h"

#include <algorithm>
#include <cstdlib>

namespace ks {

namespace {
std::uint32_t Pack(Color c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}
}  // namespace

PixelCanvas::PixelCanvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFFFFFF) {}

Color PixelCanvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return colors::kWhite;
    return Rgb(pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(x)]);
}

void PixelCanvas::Fill(Color c) {
    std::fill(pixels_.begin(), pixels_.end(), Pack(c));
}

void PixelCanvas::Plot(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint32_t& p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x)];
    const std::uint32_t c = Pack(pen().color);
    switch (pen().mode) {
        case PenMode::Copy:
            p = c;
            break;
        case PenMode::Xor:
            p ^= c;
            break;
        case PenMode::NotXor:
            p = ~(p ^ c) & 0xFFFFFF;
            break;
    }
}

void PixelCanvas::DrawLine(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    while (x1 != x2 || y1 != y2) {
        Plot(x1, y1);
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

void PixelCanvas::FillRect(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    const std::uint32_t c = Pack(brush());
    for (int y = top; y < bottom; ++y)
        std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + left,
                    std::max(right - left, 0), c);
}

void PixelCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    FillRect(left, top, right, bottom);
    for (int x = left; x < right; ++x) {
        Plot(x, top);
        Plot(x, bottom - 1);
    }
    for (int y = top + 1; y < bottom - 1; ++y) {
        Plot(left, y);
        Plot(right - 1, y);
    }
}

}  // namespace ks
