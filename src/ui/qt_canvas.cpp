#include "ui/qt_canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPen>
#include <string>
#include <utility>

#include "ui/qt_text.h"

namespace ui {

QColor ToQColor(ks::Color c) {
    return QColor(c.r, c.g, c.b);
}

QFont CanvasFont() {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    return f;
}

void DrawCanvasText(QPainter& painter, int x, int y, int rotation, int ascent,
                    std::string_view text) {
    painter.save();
    painter.translate(x, y);
    if (rotation != 0) painter.rotate(-rotation);
    painter.drawText(0, ascent, Q(std::string(text)));
    painter.restore();
}

QFont ViewFont(int pixelSize) {
    QFont f = CanvasFont();
    f.setPixelSize(pixelSize > 0 ? pixelSize : 11);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

QtCanvas::QtCanvas(QPainter& painter)
    : painter_(painter),
      rasterOps_(painter.paintEngine() &&
                 painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
}

void QtCanvas::ApplyPen() {
    QPen p(ToQColor(pen().color));
    p.setWidth(pen().width > 1 ? pen().width : 0);  // 0: one-pixel cosmetic pen
    // Flat caps leave out a line's last pixel, as the window toolkit's LineTo
    // does, so polylines and XOR lines touch each pixel once.
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(p);
    painter_.setBrush(Qt::NoBrush);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (rasterOps_) {
        if (pen().mode == ks::PenMode::Xor) mode = QPainter::RasterOp_SourceXorDestination;
        if (pen().mode == ks::PenMode::NotXor) mode = QPainter::RasterOp_NotSourceXorDestination;
    }
    painter_.setCompositionMode(mode);
}

void QtCanvas::ApplyFont() {
    painter_.setFont(ViewFont(font().size));
    painter_.setPen(ToQColor(font().color));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A one-pixel line at 45 degrees in copy mode on a 32-bit image, with no
// clip or transform: its pixels set directly, as the painter would set them.
// The decorative blank view is thousands of these.
bool QtCanvas::DrawDiagonal(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 || (dx != dy && dx != -dy) || pen().width > 1 || pen().mode != ks::PenMode::Copy)
        return false;
    QPaintDevice* device = painter_.device();
    if (device == nullptr || device->devType() != QInternal::Image || painter_.hasClipping() ||
        !painter_.deviceTransform().isIdentity())
        return false;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32 &&
        image->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QRgb colour = ToQColor(pen().color).rgb();
    // The painter draws such a line from its left end and leaves out the right.
    if (dx < 0) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int sx = 1, sy = y2 > y1 ? 1 : -1;
    const int n = x2 - x1;
    const int w = image->width(), h = image->height();
    const qsizetype stride = image->bytesPerLine() / 4;
    auto* bits = reinterpret_cast<QRgb*>(image->bits());
    for (int k = 0, x = x1, y = y1; k < n; ++k, x += sx, y += sy)
        if (x >= 0 && y >= 0 && x < w && y < h) bits[y * stride + x] = colour;
    return true;
}

void QtCanvas::DrawLine(int x1, int y1, int x2, int y2) {
    if (DrawDiagonal(x1, y1, x2, y2)) return;
    ApplyPen();
    painter_.drawLine(x1, y1, x2, y2);
}

void QtCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    FillRect(left, top, right, bottom);
    ApplyPen();
    // A one-pixel outline on the rectangle's outermost pixels.
    painter_.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void QtCanvas::FillRect(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(brush()));
}

void QtCanvas::TextOut(int x, int y, std::string_view text) {
    if (text.empty()) return;
    ApplyFont();
    const QFontMetrics m(painter_.font());
    DrawCanvasText(painter_, x, y, font().rotation, m.ascent(), text);
}

int QtCanvas::TextWidth(std::string_view text) {
    const QFontMetrics m(ViewFont(font().size));
    return m.horizontalAdvance(Q(std::string(text)));
}

}  // namespace ui
