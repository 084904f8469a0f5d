// The window "Параметры обработки".
#pragma once

#include <QWidget>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ui {

class ParametersWindow : public QWidget {
    Q_OBJECT
public:
    ParametersWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);
    // Fills the tables from the work state.
    void Refresh();

private:
    ks::WorkState& state_;
    ks::Prompts& prompts_;
};

}  // namespace ui
