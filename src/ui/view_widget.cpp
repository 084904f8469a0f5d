#include "ui/view_widget.h"

#include "ui/qt_text.h"
#include "view/view_geometry.h"

namespace ui {

namespace {

// The view's texts start navy at 11 pixels.
void ViewFontOn(ks::Canvas& canvas) {
    canvas.SetFontSize(11);
    canvas.SetFontColor(ks::colors::kNavy);
}

}  // namespace

ViewWidget::ViewWidget(ks::WorkState& state, QWidget* parent)
    : CanvasWidget(parent), state_(state) {
    setMinimumSize(120, 140);
    SetDraw([this](ks::Canvas& canvas, int width, int height) { Draw(canvas, width, height); });
    SetOnPress([this](const CanvasMouse& m) { Press(m); });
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
    // The decorative picture depends on the size alone: the resize events
    // and layout changes of one size draw it once.
    if (!Loaded() && blankSize_ == size() && blankRatio_ == PixelRatio() && !image().isNull())
        return;
    Redraw();
}

void ViewWidget::ImageResized() {
    ks::ViewLayout(state_, AreaForSize(), 100);
}

void ViewWidget::Draw(ks::Canvas& canvas, int width, int height) {
    ViewFontOn(canvas);
    if (Loaded()) {
        blankSize_ = QSize();
        readout_ = ks::RedrawView(state_, canvas);
        if (drawLast) drawLast(canvas);
    } else {
        blankSize_ = QSize(width, height);
        blankRatio_ = PixelRatio();
        readout_ = {};
        ks::DrawBlankView(canvas, width, height);
    }
}

void ViewWidget::Redrawn() {
    EmitReadout();
}

void ViewWidget::DrawOver(const std::function<void(ks::Canvas&)>& draw) {
    CanvasWidget::DrawOver([&](ks::Canvas& canvas) {
        ViewFontOn(canvas);
        draw(canvas);
    });
}

void ViewWidget::EmitReadout() {
    emit ReadoutChanged(Q(readout_.time), Q(readout_.signal), Q(readout_.temperature));
}

void ViewWidget::Press(const CanvasMouse& m) {
    if (rulerFollowsPress_ && Loaded() && !image().isNull()) {
        CanvasWidget::DrawOver([&](ks::Canvas& canvas) {
            ks::DrawRuler(canvas, state_);  // XOR: erases the old line
            ks::RulerMoveTo(state_, m.at.x());
            ks::DrawRuler(canvas, state_);
        });
        readout_ = ks::RulerReadoutOf(state_);
        EmitReadout();
    }
    emit Pressed(m.at);
}

}  // namespace ui
