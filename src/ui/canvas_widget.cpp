/*
 * Keeps a picture in a backing image, so that painting the widget only copies it. Redraw makes the
 * image fit the size and pixel ratio, clears it and runs the drawing function; DrawOver adds to it
 * in place. Both end in update(), and a Redraw requested during DrawOver is put off until that
 * painter is gone.
 */
#include "ui/canvas_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "ui/guard.h"
#include "ui/qt_canvas.h"

namespace ui {

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    // Qt then does not clear the background, so paintEvent has to cover the whole area itself,
    // with white while there is no image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWidget::Redraw() {
    if (width() <= 0 || height() <= 0) return;
    if (drawingOver_) {
        redrawAfter_ = true;
        return;
    }
    const qreal ratio = PixelRatio();
    // A widget of 300 by 200 at ratio 1.5 gets an image of 450 by 300 pixels.
    const QSize pixels = ratio == 1 ? size() : (QSizeF(size()) * ratio).toSize();
    if (image_.size() != pixels || image_.devicePixelRatio() != ratio) {
        // A hidden widget gets its resize event only when shown.
        image_ = QImage(pixels, QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
        ImageResized();
    }
    image_.fill(Qt::white);
    if (draw_) {
        // The painter of an image with a ratio draws in logical pixels.
        QPainter painter(&image_);
        QtCanvas canvas(painter);
        draw_(canvas, width(), height());
    }
    Redrawn();
    update();
}

qreal CanvasWidget::PixelRatio() const {
    return ratio_ > 0 ? ratio_ : devicePixelRatioF();
}

QImage CanvasWidget::LogicalImage() const {
    // At ratio 1 the result includes what DrawOver has added; otherwise draw_ runs again and only
    // its own picture is returned.
    if (image_.isNull() || image_.devicePixelRatio() == 1) return image_;
    QImage picture(size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (draw_) {
        QPainter painter(&picture);
        QtCanvas canvas(painter);
        draw_(canvas, width(), height());
    }
    return picture;
}

void CanvasWidget::DrawOver(const std::function<void(ks::Canvas&)>& draw) {
    if (image_.isNull()) return;
    drawingOver_ = true;
    redrawAfter_ = false;
    try {
        QPainter painter(&image_);
        QtCanvas canvas(painter);
        draw(canvas);
    } catch (...) {
        drawingOver_ = false;
        // The painter was destroyed on leaving the try block, so a postponed Redraw can open its
        // own before the exception goes on.
        if (redrawAfter_) Redraw();
        throw;
    }
    drawingOver_ = false;
    if (redrawAfter_)
        Redraw();
    else
        update();
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(0, 0, image_);
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The call is virtual, so a subclass can arrange its layout before the image is rebuilt.
    Guarded(this, [&] { Resized(); });
}

void CanvasWidget::Pass(const MouseFunction& f, QMouseEvent* event) {
    // The image is drawn at the widget's origin, one pixel to a pixel.
    const CanvasMouse m{event->position().toPoint(), event->button(), event->buttons(),
                        event->modifiers()};
    Guarded(this, [&] { f(m); });
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    if (onPress_)
        Pass(onPress_, event);
    else
        QWidget::mousePressEvent(event);
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    if (onMove_)
        Pass(onMove_, event);
    else
        QWidget::mouseMoveEvent(event);
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (onRelease_)
        Pass(onRelease_, event);
    else
        QWidget::mouseReleaseEvent(event);
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (onDoubleClick_)
        Pass(onDoubleClick_, event);
    else
        QWidget::mouseDoubleClickEvent(event);
}

}  // namespace ui
