// The panels "C'=a*C/b" and "Нормальные условия" over the view: two inputs
// showing the values of "mod.dat" or "klimat.dat", "Пересчет" and "Отмена".
// Both buttons store the inputs; "Пересчет" rescales "tabl.txt" and tells
// the window, which rescales its grid.
#pragma once

#include <QFrame>

#include "core/work_state.h"
#include "recalc/recalc.h"

class QLineEdit;
class QPushButton;

namespace ui {

class RescalePanel : public QFrame {
    Q_OBJECT
  public:
    RescalePanel(ks::Rescale kind, ks::WorkState& state, QWidget* parent = nullptr);

    // Keeps the help context and sets the panel's, shows the file's values
    // and the panel. A missing file is an IoError: the panel stays hidden.
    void Open();
    void Recalculate();
    void Cancel();

    ks::Rescale Kind() const { return kind_; }
    QLineEdit* First() const { return first_; }
    QLineEdit* Second() const { return second_; }
    QPushButton* RecalculateButton() const { return recalculate_; }
    QPushButton* CancelButton() const { return cancel_; }

  signals:
    void Recalculated(ks::Rescale kind, ks::PanelValues values);

  private:
    ks::PanelValues Taken() const;

    ks::Rescale kind_;
    ks::WorkState& state_;
    int savedHelpContext_ = 0;
    QLineEdit* first_ = nullptr;
    QLineEdit* second_ = nullptr;
    QPushButton* recalculate_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace ui
