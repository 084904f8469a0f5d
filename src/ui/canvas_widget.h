// A paint area for any picture drawn on the Canvas: it owns a backing image,
// draws it with a drawing function through the Qt canvas, shows the image and
// redraws on resize. Drawing over the image (XOR ruler, rubber band) needs no
// redraw. Mouse events reach optional callbacks in image pixels. On a screen
// of device-pixel ratio r the image has r times the pixels, and the drawing
// still works in the widget's (logical) pixels.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "view/canvas.h"

namespace ui {

struct CanvasMouse {
    QPoint at;  // image pixels
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

class CanvasWidget : public QWidget {
    Q_OBJECT
  public:
    using DrawFunction = std::function<void(ks::Canvas&, int width, int height)>;
    using MouseFunction = std::function<void(const CanvasMouse&)>;

    explicit CanvasWidget(QWidget* parent = nullptr);

    // The picture; set before the first show or followed by Redraw().
    void SetDraw(DrawFunction draw) { draw_ = std::move(draw); }
    // Without a callback the event goes on as a plain widget's would (a
    // double click then counts as a press).
    void SetOnPress(MouseFunction f) { onPress_ = std::move(f); }
    void SetOnMove(MouseFunction f) { onMove_ = std::move(f); }
    void SetOnRelease(MouseFunction f) { onRelease_ = std::move(f); }
    void SetOnDoubleClick(MouseFunction f) { onDoubleClick_ = std::move(f); }

    // Clears the image to white, draws the picture anew and shows it.
    void Redraw();
    // Draws over the image without clearing it and shows the result. A
    // Redraw asked for meanwhile follows when this drawing ends: the image
    // has one painter at a time.
    void DrawOver(const std::function<void(ks::Canvas&)>& draw);

    const QImage& image() const { return image_; }
    // The picture at one pixel to a logical pixel, for the picture files: the
    // image itself at ratio 1, otherwise the picture drawn anew at that size.
    QImage LogicalImage() const;

    // The ratio of the backing image; 0 (the default) takes the screen's.
    void SetPixelRatio(qreal ratio) { ratio_ = ratio; }
    qreal PixelRatio() const;

  protected:
    // Called when the image has been made anew at the widget's size, before
    // it is drawn.
    virtual void ImageResized() {}
    // Called after each full redraw, once the image's painter has ended.
    virtual void Redrawn() {}
    // What a resize does; a subclass may lay its picture out first.
    virtual void Resized() { Redraw(); }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void Pass(const MouseFunction& f, QMouseEvent* event);

    QImage image_;
    DrawFunction draw_;
    MouseFunction onPress_, onMove_, onRelease_, onDoubleClick_;
    bool drawingOver_ = false;
    bool redrawAfter_ = false;
    qreal ratio_ = 0;
};

}  // namespace ui
