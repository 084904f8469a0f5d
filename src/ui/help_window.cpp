/*
 * Shows one help section a page at a time on a canvas that fills the window, turned by two buttons
 * or the Up and Down keys. LoadSection replaces the section and goes back to page 0, while the
 * paging methods change only the page number. Both then ask the canvas to redraw, and its draw
 * callback reads whatever section and page are current at that moment.
 */
#include "ui/help_window.h"

#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QToolButton>

#include "core/io_error.h"
#include "ui/canvas_widget.h"
#include "ui/guard.h"

namespace ui {

HelpWindow::HelpWindow(ks::WorkState& state, ks::Prompts&, QWidget* parent)
    : QWidget(parent), state_(state) {
    setWindowTitle(QString::fromUtf8("Подсказка"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    area_ = new CanvasWidget(this);
    area_->setObjectName("helpPage");
    area_->SetDraw([this](ks::Canvas& c, int w, int h) {
        // The area covers the window: the page leaves the button strip.
        ks::DrawHelpPage(c, section_, page_, w, h);
    });
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(caption));
        b->setAutoRaise(true);
        b->setFixedSize(56, ks::kHelpButtonStrip - 2);
        // The buttons never take the keyboard focus, so a click on one leaves it where it was.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    back_ = button("back", "Назад");
    forward_ = button("forward", "Вперед");
    connect(back_, &QToolButton::clicked, this, [this] { PreviousPage(); });
    connect(forward_, &QToolButton::clicked, this, [this] { NextPage(); });
    // The window takes the arrows before its controls.
    auto* up = new QShortcut(QKeySequence(Qt::Key_Up), this);
    connect(up, &QShortcut::activated, this, [this] { PreviousPage(); });
    auto* down = new QShortcut(QKeySequence(Qt::Key_Down), this);
    connect(down, &QShortcut::activated, this, [this] { NextPage(); });
    resize(sizeHint());
}

bool HelpWindow::LoadSection(int context) {
    bool loaded = false;
    // The members are assigned only after the load has returned. If it throws, the old section,
    // context and page stay on show and the result is false.
    Guarded(this, [&] {
        section_ = ks::LoadHelpSection(ks::HelpFilePath(state_), context);
        context_ = context;
        page_ = 0;
        loaded = true;
    });
    area_->Redraw();
    return loaded;
}

void HelpWindow::NextPage() {
    const int next = ks::NextHelpPage(section_, page_);
    // An unchanged number means there is no page to turn to, so nothing is redrawn.
    if (next == page_) return;
    page_ = next;
    area_->Redraw();
}

void HelpWindow::PreviousPage() {
    const int previous = ks::PreviousHelpPage(page_);
    if (previous == page_) return;
    page_ = previous;
    area_->Redraw();
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void HelpWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) area_->Redraw();
}

void HelpWindow::Arrange() {
    area_->setGeometry(0, 0, width(), height());
    // The buttons are two pixels lower than the strip, which leaves one pixel free above and
    // below. They are placed from the right: at width 473 "forward" starts at 473 - 56 - 2 = 415
    // and "back" at 415 - 56 - 2 = 357.
    const int y = height() - ks::kHelpButtonStrip + 1;
    forward_->move(width() - forward_->width() - 2, y);
    back_->move(forward_->x() - back_->width() - 2, y);
    // The canvas covers the strip as well, so the buttons must lie above it to be seen and
    // clicked.
    back_->raise();
    forward_->raise();
}

}  // namespace ui
