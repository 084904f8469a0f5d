// The window "Моделирование пиков": the group chosen by a click on the view,
// the twelve sliders of the shown pair, the model curve over the view and
// "ok", which writes the model's areas into the table.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "core/prompts.h"
#include "core/work_state.h"
#include "model/peak_model.h"
#include "view/canvas.h"

class QLabel;
class QPushButton;
class QSlider;

namespace ui {

class PeakModellingWindow : public QWidget {
    Q_OBJECT
  public:
    enum class Stage { None, Armed, GroupChosen, ModelShown };

    PeakModellingWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // What the main window lends: drawing over its view without a redraw,
    // and the peak grid shown again.
    std::function<void(const std::function<void(ks::Canvas&)>&)> drawOverView;
    std::function<void()> showPeakGrid;

    // "Моделирование неразделенных пиков (L)": the direction from the
    // table, and the next click on the view chooses the group.
    void Start();
    bool Armed() const { return stage_ == Stage::Armed; }
    // The click at a point of the view.
    void ChooseGroupAt(long long point);
    // The last step of every redraw of the view: the model curve, while shown.
    void DrawOnView(ks::Canvas& canvas) const;
    // "ok".
    void Accept();
    void MovePair(int step);
    void ToggleDirection();
    // A new table: the model and a pending choice are dropped.
    void Forget();

    Stage stage() const { return stage_; }
    const ks::GroupModel& model() const { return model_; }
    bool tailToLeft() const { return tailToLeft_; }
    // Panel 0 (left) or 1 (right), slider k from the top.
    QSlider* slider(int panel, int k) const { return sliders_[panel][k]; }
    QLabel* promptLabel() const { return prompt_; }
    QLabel* directionLabel() const { return direction_; }
    QLabel* peakLabel(int panel) const { return peakLabels_[panel]; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* leftButton() const { return left_; }
    QPushButton* rightButton() const { return right_; }
    QPushButton* switchButton() const { return switch_; }

  signals:
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    bool ModelLive() const;
    void ShowDirection();
    void SetRanges();
    void SliderMoved(int panel, int k, int value);
    void DrawCurve();
    void Reset();

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    Stage stage_ = Stage::None;
    bool tailToLeft_ = false;
    ks::GroupModel model_;
    int savedHelpContext_ = ks::help::kStartUp;
    bool settingRanges_ = false;
    QLabel* prompt_;
    QLabel* direction_;
    QPushButton* switch_;
    QPushButton* help_;
    QPushButton* left_;
    QPushButton* right_;
    QPushButton* ok_;
    std::array<QLabel*, 2> peakLabels_{};
    std::array<std::array<QSlider*, ks::kModelSliders>, 2> sliders_{};
};

}  // namespace ui
