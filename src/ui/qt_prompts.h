// Prompts over standard message boxes and file dialogs, owned by the window
// that asks: the boxes stand over it and give the keyboard back to it. Tests
// swap in a scripted Prompts instead.
#pragma once

#include <QWidget>

#include "core/prompts.h"

namespace ui {

class QtPrompts : public ks::Prompts {
  public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void Info(const std::string& text) override;
    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    std::optional<std::string> ChooseFile(const std::string& title, const std::string& mask,
                                          const std::string& folder) override;

  private:
    QWidget* parent_;
};

// Qt's own texts of the standard dialogs and boxes in Russian, from Qt's
// translations; false when they are not installed.
bool InstallQtRussian();

}  // namespace ui
