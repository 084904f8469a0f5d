// The canvas over a QPainter: on the view's backing QImage (where the XOR pen
// modes work, so the ruler and the rubber band move without a redraw) or on a
// printer page (where XOR falls back to plain copy).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <string_view>

#include "view/canvas.h"

namespace ui {

// Arial, with Liberation Sans (same metrics) where Arial is absent; the size
// is left to the caller.
QFont CanvasFont();

// The view's font: CanvasFont() in pixels, without antialiasing.
QFont ViewFont(int pixelSize);

QColor ToQColor(ks::Color c);

// Text in the painter's font and pen with its top-left corner at (x, y), turned
// `rotation` degrees counter-clockwise about that corner.
void DrawCanvasText(QPainter& painter, int x, int y, int rotation, int ascent,
                    std::string_view text);

class QtCanvas : public ks::Canvas {
  public:
    explicit QtCanvas(QPainter& painter);

    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;

  protected:
    void DrawLine(int x1, int y1, int x2, int y2) override;

  private:
    bool DrawDiagonal(int x1, int y1, int x2, int y2);
    void ApplyPen();
    void ApplyFont();
    QPainter& painter_;
    bool rasterOps_;
};

}  // namespace ui
