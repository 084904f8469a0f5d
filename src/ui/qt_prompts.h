// Prompts over standard message boxes and file dialogs. Tests swap in a
// scripted Prompts instead.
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

}  // namespace ui
