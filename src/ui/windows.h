// The secondary windows of the program, created at start after the main
// window, in a fixed order. They stay hidden until a command shows them, are
// never modal and do not keep the program running once the main window closes.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ui {

class ParametersWindow;
class PassportWindow;
class PicturesWindow;

// A window whose content comes later: its caption and an empty body.
class PlaceholderWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PlaceholderWindow(const QString& caption, QWidget* parent = nullptr);
};

struct SecondaryWindows {
    SecondaryWindows() = default;
    SecondaryWindows(const SecondaryWindows&) = delete;
    SecondaryWindows& operator=(const SecondaryWindows&) = delete;
    ~SecondaryWindows();

    QWidget* help = nullptr;  // "Подсказка", stays on top
    ParametersWindow* parameters = nullptr;
    PassportWindow* passport = nullptr;
    PicturesWindow* pictures = nullptr;  // "Изображения"
    // Every window in the order of creation (help first); owned here.
    std::vector<QWidget*> all;
};

// Creates the fifteen windows that follow the main window.
std::unique_ptr<SecondaryWindows> CreateSecondaryWindows(ks::WorkState& state,
                                                         ks::Prompts& prompts);

}  // namespace ui
