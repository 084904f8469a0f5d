/*
 * Takes the extremes of all points for the vertical scale, then asks Span for each pixel column's
 * share and joins the columns into one curve.
 */
#include "ui/signal_plot.h"

#include <QPainter>
#include <algorithm>

namespace ui {

SignalPlot::SignalPlot(const ks::WorkState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumSize(200, 120);
}

std::pair<int, int> SignalPlot::Span(const ks::WorkState& state, int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, std::min(state.pointCount, ks::kMaxPoints));
    if (first > last) return {0, 0};
    // Points count from 1, so index 0 is skipped; the end iterator is one past last, which keeps
    // point last in the search.
    const auto begin = state.workSignal.begin() + first;
    const auto [lo, hi] = std::minmax_element(begin, state.workSignal.begin() + last + 1);
    return {*lo, *hi};
}

void SignalPlot::paintEvent(QPaintEvent*) {
    const int n = std::min(state_.pointCount, ks::kMaxPoints);
    if (n < 1 || width() < 2 || height() < 2) return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));

    const auto [lo, hi] = Span(state_, 1, n);
    // A flat signal would divide by zero; with 1.0 it is drawn along the bottom margin.
    const double range = hi > lo ? static_cast<double>(hi - lo) : 1.0;
    const int margin = 4;
    const int h = height() - 2 * margin;
    auto y = [&](int v) { return margin + h - static_cast<int>((v - lo) * h / range); };

    const int w = width();
    int prevY = -1;
    for (int x = 0; x < w; ++x) {
        // Columns wider than a point repeat it; narrower ones gather several.
        const int first = 1 + static_cast<int>(static_cast<long long>(x) * n / w);
        // For n = 1000 and w = 500, column 0 covers points 1..2. For n = 100 and w = 400, columns
        // 0..3 all show point 1, and max keeps last from falling below first.
        const int last = std::max(first, static_cast<int>(static_cast<long long>(x + 1) * n / w));
        const auto [cLo, cHi] = Span(state_, first, last);
        const int top = y(cHi), bottom = y(cLo);
        if (prevY >= 0) painter.drawLine(x - 1, prevY, x, (top + bottom) / 2);
        painter.drawLine(x, top, x, bottom);
        prevY = (top + bottom) / 2;
    }
}

}  // namespace ui
