#include "ui/view_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "ui/guard.h"
#include "ui/qt_canvas.h"
#include "ui/qt_text.h"
#include "view/view_geometry.h"

namespace ui {

ViewWidget::ViewWidget(ks::WorkState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 140);
}

bool ViewWidget::Loaded() const {
    return state_.chromatogramLoaded && state_.viewMode != ks::ViewMode::NoChromatogram;
}

ks::PixelArea ViewWidget::AreaForSize() const {
    ks::PixelArea area = ks::ViewAreaOf(width(), height(), commentTop_);
    if (areaBottom_ > 0) area.bottom = areaBottom_;
    return area;
}

void ViewWidget::SetCommentTop(int top) {
    commentTop_ = top;
    Relayout();
}

void ViewWidget::SetAreaBottom(int bottom) {
    areaBottom_ = bottom;
    Relayout();
}

void ViewWidget::Relayout() {
    // The area is kept current even before a chromatogram is open: the
    // opening takes its initial view from it.
    ks::ViewLayout(state_, AreaForSize(), 100);
    Redraw();
}

void ViewWidget::Redraw() {
    if (width() <= 0 || height() <= 0) return;
    // A command drawing over the picture may ask for a full redraw (the
    // fragment, the tuning's reopening): the image has one painter at a
    // time, so the redraw follows when that drawing ends.
    if (drawingOver_) {
        redrawAfter_ = true;
        return;
    }
    if (image_.size() != size()) {
        // A hidden widget gets its resize event only when shown.
        image_ = QImage(size(), QImage::Format_RGB32);
        ks::ViewLayout(state_, AreaForSize(), 100);
    }
    image_.fill(Qt::white);
    {
        QPainter painter(&image_);
        QtCanvas canvas(painter);
        canvas.SetFontSize(11);
        canvas.SetFontColor(ks::colors::kNavy);
        if (Loaded()) {
            readout_ = ks::RedrawView(state_, canvas);
        } else {
            readout_ = {};
            ks::DrawBlankView(canvas, width(), height());
        }
    }
    EmitReadout();
    update();
}

void ViewWidget::DrawOver(const std::function<void(ks::Canvas&)>& draw) {
    if (image_.isNull()) return;
    drawingOver_ = true;
    redrawAfter_ = false;
    try {
        QPainter painter(&image_);
        QtCanvas canvas(painter);
        canvas.SetFontSize(11);
        canvas.SetFontColor(ks::colors::kNavy);
        draw(canvas);
    } catch (...) {
        drawingOver_ = false;
        if (redrawAfter_) Redraw();
        throw;
    }
    drawingOver_ = false;
    if (redrawAfter_)
        Redraw();
    else
        update();
}

void ViewWidget::EmitReadout() {
    emit ReadoutChanged(Q(readout_.time), Q(readout_.signal), Q(readout_.temperature));
}

void ViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(0, 0, image_);
}

void ViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Guarded(this, [&] { Relayout(); });
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
    Guarded(this, [&] {
        const QPoint at = event->position().toPoint();
        if (rulerFollowsPress_ && Loaded() && !image_.isNull()) {
            QPainter painter(&image_);
            QtCanvas canvas(painter);
            ks::DrawRuler(canvas, state_);  // XOR: erases the old line
            ks::RulerMoveTo(state_, at.x());
            ks::DrawRuler(canvas, state_);
            painter.end();
            readout_ = ks::RulerReadoutOf(state_);
            EmitReadout();
            update();
        }
        emit Pressed(at);
    });
}

}  // namespace ui
