// The chromatogram view: a canvas widget that draws the work state with
// ks::RedrawView (or the blank fan before the first chromatogram) and keeps
// the view laid out in its size. The ruler follows mouse presses through XOR
// drawing on the image, without a redraw.
#pragma once

#include <QString>
#include <functional>

#include "core/work_state.h"
#include "ui/canvas_widget.h"
#include "view/canvas.h"
#include "view/redraw_view.h"

namespace ui {

class ViewWidget : public CanvasWidget {
    Q_OBJECT
  public:
    explicit ViewWidget(ks::WorkState& state, QWidget* parent = nullptr);

    // Draws the view anew from the state and shows it (CanvasWidget::Redraw).
    using CanvasWidget::Redraw;

    // Row of the comment line's top within this paint area; the drawing area
    // starts 30 pixels below it. A resize or a layout change follows.
    void SetCommentTop(int top);
    // Bottom of the drawing area set by the window (the table panel's top
    // - 14); 0 takes the paint area's height - 8. The area stays at least 100
    // pixels high.
    void SetAreaBottom(int bottom);
    // Recomputes the drawing area from the widget's size; with a chromatogram
    // loaded the zero line returns to 3/4 of the plot and the view is redrawn.
    void Relayout();

    // When false a press leaves the ruler alone (a rectangle command owns the
    // drag); Pressed is emitted either way.
    void SetRulerFollowsPress(bool on) { rulerFollowsPress_ = on; }

    // Draws over the picture on the screen (rubber band, overlay curve)
    // without a redraw, and shows the result; the canvas starts with the
    // view's font.
    void DrawOver(const std::function<void(ks::Canvas&)>& draw);

    const ks::RulerReadout& readout() const { return readout_; }

    // Drawn as the last step of every redraw of a loaded chromatogram (the
    // model curve of peak modelling).
    std::function<void(ks::Canvas&)> drawLast;

  signals:
    // The three captions of "Измерено линейкой".
    void ReadoutChanged(const QString& time, const QString& signal, const QString& temperature);
    void Pressed(QPoint at);

  protected:
    void ImageResized() override;
    void Redrawn() override;
    void Resized() override { Relayout(); }

  private:
    bool Loaded() const;
    ks::PixelArea AreaForSize() const;
    void Draw(ks::Canvas& canvas, int width, int height);
    void Press(const CanvasMouse& m);
    void EmitReadout();

    ks::WorkState& state_;
    ks::RulerReadout readout_;
    int commentTop_ = 0;
    int areaBottom_ = 0;
    bool rulerFollowsPress_ = true;
    QSize blankSize_;  // the size the decorative picture was last drawn at
    qreal blankRatio_ = 0;
};

}  // namespace ui
