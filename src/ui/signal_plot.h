// The loaded work signal as a plain curve: each pixel column spans its share
// of the points and shows their lowest and highest value.
#pragma once

#include <QWidget>
#include <utility>

#include "core/work_state.h"

namespace ui {

class SignalPlot : public QWidget {
    Q_OBJECT
  public:
    explicit SignalPlot(const ks::WorkState& state, QWidget* parent = nullptr);

    // Lowest and highest value among points first..last (1-based, inclusive).
    static std::pair<int, int> Span(const ks::WorkState& state, int first, int last);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const ks::WorkState& state_;
};

}  // namespace ui
