/*
 * Leads the user from arming the window, through a click on a peak group, to a model curve that
 * the sliders reshape and "ok" writes into the table. stage_ records the progress: Start sets
 * Armed, ChooseGroupAt passes through GroupChosen to ModelShown, and accepting, hiding or Forget
 * returns to None. The curve is drawn over the view in XOR, so a second drawing of the same model
 * removes it. For that reason model_ may change only after the old curve has been drawn off.
 * ModelLive guards the slider, redraw and accept paths.
 */
#include "ui/peak_modelling_window.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QKeySequence>
#include <QSlider>
#include <QVBoxLayout>

#include "core/help_contexts.h"
#include "core/hooks.h"
#include "ui/guard.h"
#include "ui/qt_text.h"

namespace ui {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

PeakModellingWindow::PeakModellingWindow(ks::WorkState& state, ks::Prompts& prompts,
                                         QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Моделирование пиков"));

    auto* top = new QHBoxLayout;
    prompt_ = new QLabel(U("Укажите первый пик группы"), this);
    prompt_->setObjectName("prompt");
    prompt_->setStyleSheet("color: #800000");
    left_ = new QPushButton(U("\u2190"), this);
    left_->setObjectName("pairLeft");
    right_ = new QPushButton(U("\u2192"), this);
    right_->setObjectName("pairRight");
    for (QPushButton* b : {left_, right_}) b->setFixedWidth(32);
    ok_ = new QPushButton(U("ok"), this);
    ok_->setObjectName("ok");
    direction_ = new QLabel(this);
    direction_->setObjectName("direction");
    switch_ = new QPushButton(U("K ass"), this);
    switch_->setObjectName("directionSwitch");
    switch_->setToolTip(U("Переключение"));
    help_ = new QPushButton(U("?"), this);
    help_->setObjectName("help");
    help_->setFixedWidth(28);
    top->addWidget(prompt_, 1);
    top->addWidget(direction_);
    top->addWidget(switch_);
    top->addWidget(left_);
    top->addWidget(right_);
    top->addWidget(ok_);
    top->addWidget(help_);

    auto* panels = new QHBoxLayout;
    for (int panel = 0; panel < 2; ++panel) {
        auto* column = new QVBoxLayout;
        peakLabels_[panel] = new QLabel(this);
        peakLabels_[panel]->setObjectName(panel == 0 ? "leftPeak" : "rightPeak");
        column->addWidget(peakLabels_[panel]);
        for (int k = 0; k < ks::kModelSliders; ++k) {
            auto* s = new QSlider(Qt::Horizontal, this);
            s->setObjectName(QString("slider%1%2").arg(panel).arg(k));
            s->setToolTip(U(ks::kModelSliderHints[k]));
            s->setTickPosition(QSlider::TicksBelow);
            s->setMinimumWidth(200);
            // panel and k are captured by value, so each slider reports its own place in sliders_
            // after the loops have ended.
            connect(s, &QSlider::valueChanged, this,
                    [this, panel, k](int value) { SliderMoved(panel, k, value); });
            sliders_[panel][k] = s;
            column->addWidget(s);
        }
        panels->addLayout(column);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(panels);

    connect(help_, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit HelpRequested(); });
    connect(left_, &QPushButton::clicked, this, [this] { MovePair(-1); });
    connect(right_, &QPushButton::clicked, this, [this] { MovePair(+1); });
    connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
    connect(switch_, &QPushButton::clicked, this, [this] { ToggleDirection(); });
    Reset();
    ShowDirection();
    adjustSize();
    // A fixed border: the window keeps the size that shows its controls.
    setFixedSize(sizeHint());
}

// Brings back the controls of the time before a group is chosen. stage_ and model_ are left to the
// caller, and the direction controls to Start.
void PeakModellingWindow::Reset() {
    prompt_->setText(U("Укажите первый пик группы"));
    for (QWidget* w :
         {static_cast<QWidget*>(left_), static_cast<QWidget*>(right_), static_cast<QWidget*>(ok_),
          static_cast<QWidget*>(peakLabels_[0]), static_cast<QWidget*>(peakLabels_[1])})
        w->hide();
}

void PeakModellingWindow::Forget() {
    stage_ = Stage::None;
    model_ = ks::GroupModel{};
    Reset();
}

void PeakModellingWindow::ShowDirection() {
    direction_->setText(tailToLeft_ ? "<1" : ">1");
    direction_->setStyleSheet(tailToLeft_ ? "color: #800000" : "color: #000080");
    direction_->setToolTip(tailToLeft_ ? U("пики вытянуты влево") : U("пики вытянуты вправо"));
}

void PeakModellingWindow::Start() {
    Guarded(this, [&] {
        if (state_.viewMode != ks::ViewMode::TableBuilt) return;
        // When the table gives no direction, the last one stays, including one set by the user
        // with the switch.
        if (const auto left = ks::TailToLeftOfTable(state_.peaks)) tailToLeft_ = *left;
        ShowDirection();
        direction_->show();
        switch_->show();
        stage_ = Stage::Armed;
    });
}

void PeakModellingWindow::ToggleDirection() {
    // The direction is read when ChooseGroupAt builds the initial model; a toggle after that does
    // not alter an existing model_.
    tailToLeft_ = !tailToLeft_;
    ShowDirection();
}

bool PeakModellingWindow::ModelLive() const {
    // viewMode is tested again because other code can change the shared state while the stage
    // stays the same. Two peaks are the least that can fill both panels.
    return stage_ == Stage::ModelShown && state_.viewMode == ks::ViewMode::TableBuilt &&
           model_.count >= 2;
}

void PeakModellingWindow::DrawCurve() {
    if (drawOverView) drawOverView([&](ks::Canvas& c) { ks::DrawModelCurve(state_, model_, c); });
}

void PeakModellingWindow::ChooseGroupAt(long long point) {
    Guarded(this, [&] {
        if (stage_ != Stage::Armed || state_.viewMode != ks::ViewMode::TableBuilt) return;
        // The click uses up the arming before the group is judged. After a refusal the stage stays
        // GroupChosen, Armed() is false and further clicks are ignored until Start is called
        // again.
        stage_ = Stage::GroupChosen;
        const ks::GroupChoice choice = ks::ChooseGroup(state_.peaks, point);
        if (!choice.refusal.empty()) {
            prompts_.Info(choice.refusal);
            return;
        }
        model_ = ks::InitialModel(state_, choice.first, choice.last, tailToLeft_);
        prompt_->setText(QString::number(model_.count) + U(" пика(ов)"));
        for (QWidget* w : {static_cast<QWidget*>(left_), static_cast<QWidget*>(right_),
                           static_cast<QWidget*>(ok_), static_cast<QWidget*>(peakLabels_[0]),
                           static_cast<QWidget*>(peakLabels_[1])})
            w->show();
        direction_->hide();
        switch_->hide();
        SetRanges();
        ks::Synthesize(state_, model_, prompts_);
        // The stage changes only after the curve has been computed, so a redraw of the view before
        // this point does not draw an unfinished model. DrawCurve then puts the curve on for the
        // first time.
        stage_ = Stage::ModelShown;
        DrawCurve();
    });
}

void PeakModellingWindow::SetRanges() {
    // setRange and setValue emit valueChanged. Without this flag SliderMoved would take those
    // values for user input, change the model and redraw the curve for each slider.
    settingRanges_ = true;
    for (int panel = 0; panel < 2; ++panel) {
        // member counts from 1 inside the group, while the label shows the peak number. With first
        // = 4 and pairOffset = 1 the left panel has member 2 and shows 4 + 2 - 1 = 5; the right
        // one shows 6.
        const int member = model_.pairOffset + 1 + panel;
        peakLabels_[panel]->setText(QString::number(model_.first + member - 1) + U(" пик"));
        const auto ranges = ks::SliderRanges(model_, member);
        for (int k = 0; k < ks::kModelSliders; ++k) {
            QSlider* s = sliders_[panel][k];
            // The range goes first because QSlider clamps a value to the range it has at that
            // moment.
            s->setRange(ranges[k].minimum, ranges[k].maximum);
            s->setTickInterval(ranges[k].tick);
            s->setValue(ranges[k].position);
        }
    }
    settingRanges_ = false;
}

void PeakModellingWindow::MovePair(int step) {
    if (stage_ != Stage::ModelShown) return;
    ks::MovePair(model_, step);
    // Only the pair under the sliders changes; the curve covers the whole group and is not
    // redrawn.
    SetRanges();
}

void PeakModellingWindow::SliderMoved(int panel, int k, int value) {
    if (settingRanges_ || !ModelLive()) return;
    Guarded(this, [&] {
        DrawCurve();  // XOR: off
        // The old curve had to be drawn off before this line: with the changed model the second
        // drawing would not match the first and traces would stay on the view.
        ks::SetModelParameter(model_, model_.pairOffset + 1 + panel,
                              static_cast<ks::ModelSlider>(k), value);
        ks::Synthesize(state_, model_, prompts_);
        DrawCurve();
    });
}

void PeakModellingWindow::DrawOnView(ks::Canvas& canvas) const {
    // Draws once and erases nothing, so the view must have been painted afresh before the call.
    // The next DrawCurve then removes this curve as usual.
    if (ModelLive()) ks::DrawModelCurve(state_, model_, canvas);
}

void PeakModellingWindow::Accept() {
    if (!ModelLive()) return;
    Guarded(this, [&] {
        // Set before anything is drawn, so that a redraw caused by the steps below does not bring
        // the curve back through DrawOnView.
        stage_ = Stage::None;
        if (state_.helpContext == ks::help::kPeakModelling) state_.helpContext = savedHelpContext_;
        if (drawOverView) {
            drawOverView([&](ks::Canvas& c) {
                // Takes the curve off the view before AcceptModel draws on the same canvas.
                ks::DrawModelCurve(state_, model_, c);
                ks::AcceptModel(state_, model_, &c);
            });
        } else {
            ks::AcceptModel(state_, model_, nullptr);
        }
        if (showPeakGrid) showPeakGrid();
    });
}

bool PeakModellingWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        savedHelpContext_ = state_.helpContext;
        state_.helpContext = ks::help::kPeakModelling;
    } else if (e->type() == QEvent::WindowDeactivate) {
        // The old context is put back only if this window's own is still set; a value set
        // meanwhile by other code is kept.
        if (state_.helpContext == ks::help::kPeakModelling) state_.helpContext = savedHelpContext_;
    }
    return QWidget::event(e);
}

void PeakModellingWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Remembered before the stage is cleared. The redraw at the end must run with stage None, or
    // DrawOnView would paint the curve again.
    const bool shown = stage_ == Stage::ModelShown;
    stage_ = Stage::None;
    Reset();
    if (state_.helpContext == ks::help::kPeakModelling) state_.helpContext = savedHelpContext_;
    // The view no longer shows the model.
    if (shown) ks::HooksOf(state_).RedrawView(state_);
}

}  // namespace ui
