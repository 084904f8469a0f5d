// "Подсказка": the section of the help context, page by page, on top of the
// other windows. "Назад" and "Вперед" (and the Up and Down keys) turn the
// pages; closing only hides it.
#pragma once

#include <QWidget>

#include "core/prompts.h"
#include "core/work_state.h"
#include "help/help_pages.h"

class QToolButton;

namespace ui {

class CanvasWidget;

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    // Its one message, the file's error, goes through the error guard.
    HelpWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // Loads the section of `context` from "ks600.hlp" and draws its first
    // page; false (the error shown) when the file cannot be read.
    bool LoadSection(int context);
    void NextPage();
    void PreviousPage();

    int Page() const { return page_; }
    int Context() const { return context_; }
    const ks::HelpSection& Section() const { return section_; }
    CanvasWidget* Area() const { return area_; }

    QSize sizeHint() const override { return {473, 408}; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Arrange();

    ks::WorkState& state_;
    ks::HelpSection section_;
    int context_ = 0;
    int page_ = 0;
    CanvasWidget* area_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
};

}  // namespace ui
