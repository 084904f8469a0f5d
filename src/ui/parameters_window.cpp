// Placeholder until the parameters window lands.
#include "ui/parameters_window.h"

namespace ui {

ParametersWindow::ParametersWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(QString::fromUtf8("Параметры обработки"));
}

void ParametersWindow::Refresh() {}

}  // namespace ui
