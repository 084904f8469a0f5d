#include "ui/qt_canvas.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPen>
#include <string>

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

void QtCanvas::DrawLine(int x1, int y1, int x2, int y2) {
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
