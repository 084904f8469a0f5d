/*
 * Shows the calibration points, the fitted line and a movable cursor for one substance at a time.
 * Refresh reads the response table and fills the list, SelectSubstance computes points and fit,
 * and OnFullView sets the range and redraws. Draw turns the range into axes_, which the readings,
 * the cursor and the fragment selection use afterwards, so a redraw has to come before them. The
 * mouse moves the cursor or, once a button has armed it, drags out a fragment whose range replaces
 * the full one.
 */
#include "ui/calibration_graphs_window.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "calib/calibration.h"
#include "core/help_contexts.h"
#include "ui/canvas_widget.h"
#include "ui/guard.h"
#include "ui/printing.h"
#include "ui/qt_text.h"
#include "view/calibration_graph_draw.h"

namespace ui {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLabel* Reading(const char* hint, const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setToolTip(U(hint));
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance("0") * 13);
    l->setFont(QFont("Monospace"));
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

constexpr int kListWidth = 100;

}  // namespace

CalibrationGraphsWindow::CalibrationGraphsWindow(ks::WorkState& state, ks::Prompts& prompts,
                                                 QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Градуировочные графики для актуальных компонентов"));

    list_ = new QListWidget(this);
    list_->setObjectName("substances");
    box_ = new CanvasWidget(this);
    box_->setObjectName("graph");
    // The box calls Draw from its own Redraw, on a resize too, so axes_ follow the size of the box
    // without any code in resizeEvent.
    box_->SetDraw([this](ks::Canvas& c, int w, int h) { Draw(c, w, h); });
    box_->SetOnPress([this](const CanvasMouse& m) { OnPress(m); });
    box_->SetOnMove([this](const CanvasMouse& m) { OnMove(m); });
    box_->SetOnRelease([this](const CanvasMouse& m) { OnRelease(m); });

    panel_ = new QWidget(this);
    auto* row = new QHBoxLayout(panel_);
    row->setContentsMargins(4, 2, 4, 2);
    auto caption = [&](const char* text, const char* hint) {
        auto* l = new QLabel(U(text), panel_);
        l->setToolTip(U(hint));
        row->addWidget(l);
    };
    caption("a", "Наклон");
    a_ = Reading("Наклон", "a", panel_);
    row->addWidget(a_);
    caption("b", "Начальное значение");
    b_ = Reading("Начальное значение", "b", panel_);
    row->addWidget(b_);
    caption("r", "Коэффициент корреляции");
    r_ = Reading("Коэффициент корреляции", "r", panel_);
    row->addWidget(r_);
    areaReading_ = Reading("Площадь (приведенная)", "areaReading", panel_);
    row->addWidget(areaReading_);
    concentrationReading_ = Reading("Концентрация", "concentrationReading", panel_);
    row->addWidget(concentrationReading_);
    row->addStretch();
    auto button = [&](const char* text, const char* name) {
        auto* b = new QPushButton(U(text), panel_);
        b->setObjectName(name);
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    QPushButton* help = button("?", "help");
    help->setToolTip(U("Подсказка"));
    QPushButton* print = button("Печать графика", "print");
    QPushButton* fragment = button("Выделение фрагмента", "fragment");
    QPushButton* full = button("Общий вид", "fullView");

    connect(list_, &QListWidget::currentRowChanged, this,
            [this](int r) { Guarded(this, [&] { SelectSubstance(r); }); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit HelpRequested(); });
    connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    connect(print, &QPushButton::clicked, this, [this] { OnPrint(); });
    // This only arms the selection: the next left press on the graph starts the rectangle instead
    // of moving the cursor.
    connect(fragment, &QPushButton::clicked, this, [this] { fragmentArmed_ = true; });
    connect(full, &QPushButton::clicked, this, [this] { OnFullView(); });
    resize(1080, 520);
}

void CalibrationGraphsWindow::resizeEvent(QResizeEvent* e) {
    // The paint box takes the width - 110 and the height - 59; the list the
    // same height; the readings and buttons 44 pixels above the bottom.
    const int w = width(), h = height();
    list_->setGeometry(4, 4, kListWidth, std::max(0, h - 59));
    // For a window of 1080 by 520 the box is 970 wide and 461 high and starts at x = 108, just
    // right of the list, which ends at 104. The max calls keep a very small window from giving
    // negative sizes.
    box_->setGeometry(w - std::max(0, w - 110) - 2, 4, std::max(0, w - 110), std::max(0, h - 59));
    panel_->setGeometry(0, h - 44, w, 40);
    QWidget::resizeEvent(e);
}

void CalibrationGraphsWindow::Refresh() {
    Guarded(this, [&] {
        substances_ = ks::GraphSubstances(ks::ReadResponseTable(state_));
        // With signals on, clearing and filling the list would call SelectSubstance for rows that
        // are still changing. The blocker also silences setCurrentRow, which is why the first
        // substance is selected by a direct call below.
        const QSignalBlocker block(list_);
        list_->clear();
        for (const std::string& s : substances_) list_->addItem(Q(s));
        if (!substances_.empty()) list_->setCurrentRow(0);
        SelectSubstance(substances_.empty() ? -1 : 0);
    });
}

// A row outside the list, such as the -1 of an empty table, clears the substance and its points;
// the fit and the drawing still run, on no points. The response table is read again here, so the
// points are those of the moment of choice.
void CalibrationGraphsWindow::SelectSubstance(int row) {
    substance_ = row >= 0 && row < static_cast<int>(substances_.size())
                     ? substances_[static_cast<std::size_t>(row)]
                     : std::string();
    points_ = substance_.empty() ? std::vector<ks::GraphPoint>{}
                                 : ks::GraphPoints(ks::ReadResponseTable(state_), substance_);
    fit_ = ks::FitCalibrationLine(points_);
    OnFullView();
}

void CalibrationGraphsWindow::OnFullView() {
    // The range must be set before Redraw, because Draw computes axes_ from it, and the readings
    // come last because they use the new axes_. Clearing the flag also cancels a fragment that was
    // armed but not yet drawn.
    range_ = ks::FullRange(points_);
    fragmentArmed_ = false;
    box_->Redraw();
    ShowReadings();
}

void CalibrationGraphsWindow::Draw(ks::Canvas& canvas, int width, int height) {
    const ks::GraphRect rect = ks::ScreenGraphRect(width, height);
    axes_ = ks::ScaleGraphAxes(range_, rect.left, rect.top, rect.right, rect.bottom);
    // The plot may have become narrower since the cursor was placed. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires.
    cursor_ = std::clamp(cursor_, rect.left, std::max(rect.left, rect.right));
    ks::DrawCalibrationGraph(canvas, axes_, points_, fit_);
    // The cursor belongs to every full picture, so PutCursor can count on it being in the image at
    // cursor_.
    if (axes_.valid) ks::DrawGraphCursor(canvas, axes_, cursor_);
}

void CalibrationGraphsWindow::ShowReadings() {
    a_->setText(Q(ks::FitValueText(fit_, fit_.a)));
    b_->setText(Q(ks::FitValueText(fit_, fit_.b)));
    r_->setText(Q(ks::FitValueText(fit_, fit_.r)));
    // Without valid axes a column has no area or concentration, so dashes stand in for both.
    if (axes_.valid) {
        const ks::CursorReadings readings = ks::ReadingsAt(axes_, points_, cursor_);
        areaReading_->setText(Q(readings.area));
        concentrationReading_->setText(Q(readings.concentration));
    } else {
        areaReading_->setText("-");
        concentrationReading_->setText("-");
    }
}

// Moves the cursor without a full redraw. Drawing is by XOR, so a second stroke on the same column
// removes the first: going from 100 to 250 draws at 100 to erase and at 250 to show. cursor_ must
// change only after that, or the old line would stay in the image.
void CalibrationGraphsWindow::PutCursor(int column) {
    const int to = std::clamp(column, axes_.left, std::max(axes_.left, axes_.right));
    if (axes_.valid) {
        box_->DrawOver([&](ks::Canvas& c) {
            ks::DrawGraphCursor(c, axes_, cursor_);
            ks::DrawGraphCursor(c, axes_, to);
        });
    }
    cursor_ = to;
    ShowReadings();
}

void CalibrationGraphsWindow::OnPress(const CanvasMouse& m) {
    if (m.button != Qt::LeftButton) return;
    if (!fragmentArmed_) {
        PutCursor(m.at.x());
        return;
    }
    dragging_ = true;
    startX_ = endX_ = m.at.x();
    // Rows count downwards, so the max keeps the rectangle from rising above the plot: with a top
    // of 20, a press at y = 5 starts at 20.
    startY_ = endY_ = std::max(m.at.y(), axes_.top);
    // The empty rectangle is drawn at once so that the first move has something to erase.
    box_->DrawOver([&](ks::Canvas& c) { ks::DrawGraphRubber(c, startX_, startY_, endX_, endY_); });
}

void CalibrationGraphsWindow::OnMove(const CanvasMouse& m) {
    if (!dragging_) return;
    box_->DrawOver([&](ks::Canvas& c) {
        // The first stroke must still use the old end point, as it erases the previous rectangle;
        // only then may the end point change.
        ks::DrawGraphRubber(c, startX_, startY_, endX_, endY_);
        endX_ = m.at.x();
        endY_ = std::max(m.at.y(), axes_.top);
        ks::DrawGraphRubber(c, startX_, startY_, endX_, endY_);
    });
}

void CalibrationGraphsWindow::OnRelease(const CanvasMouse& m) {
    if (!dragging_) return;
    dragging_ = false;
    // One press of the button allows one fragment; after it a click moves the cursor again.
    fragmentArmed_ = false;
    endX_ = m.at.x();
    endY_ = std::max(m.at.y(), axes_.top);
    // A rectangle without width or height has no view to show.
    if (axes_.valid && endX_ != startX_ && endY_ != startY_)
        range_ = ks::FragmentRange(axes_, startX_, startY_, endX_, endY_);
    // The redraw starts from white and so removes the rectangle, also when the range has not
    // changed.
    box_->Redraw();
    ShowReadings();
}

void CalibrationGraphsWindow::OnPrint() {
    // Dialogs raised while printing take the activation away. The busy mark keeps event() from
    // treating that as leaving, which would end in a Refresh and lose the chosen substance and
    // fragment.
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        PrintOnePage(state_, prompts_, kGraphPdfName, [&](ks::Canvas& page) {
            ks::DrawCalibrationGraphPage(page, state_.printerDpiX, state_.printerDpiY, range_,
                                         points_, fit_, substance_);
        });
    });
}

bool CalibrationGraphsWindow::event(QEvent* e) {
    // Back from its own message boxes the window keeps its view.
    if (e->type() == QEvent::WindowActivate) {
        // The window's own context is never saved; otherwise leaving would restore it instead of
        // the one found on entry.
        if (state_.helpContext != ks::help::kCalibrationGraphs)
            savedHelpContext_ = state_.helpContext;
        state_.helpContext = ks::help::kCalibrationGraphs;
        if (left_ && busy_ == 0) {
            left_ = false;
            Refresh();
        }
    } else if (e->type() == QEvent::Hide) {
        // Hiding counts as leaving even while busy, so the next activation outside a busy scope
        // reads the table anew.
        left_ = true;
    } else if (e->type() == QEvent::WindowDeactivate && busy_ == 0 &&
               !QApplication::activeModalWidget()) {
        left_ = true;
        // The old context is put back only if it is still this window's, so a value set by another
        // window meanwhile survives.
        if (state_.helpContext == ks::help::kCalibrationGraphs)
            state_.helpContext = savedHelpContext_;
    }
    return QWidget::event(e);
}

}  // namespace ui
