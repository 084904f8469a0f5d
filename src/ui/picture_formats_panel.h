// The panel "Графические форматы генерируемых картинок": which picture files
// the table build and "Z" write. The check boxes change the work state at
// once; the settings file keeps them at close.
#pragma once

#include <QFrame>

#include "core/work_state.h"

class QCheckBox;
class QPushButton;

namespace ui {

class PictureFormatsPanel : public QFrame {
    Q_OBJECT
  public:
    explicit PictureFormatsPanel(ks::WorkState& state, QWidget* parent = nullptr);

    // Shows the panel with the boxes set from the state and gives it focus.
    void Open();

    QCheckBox* bmp() const { return bmp_; }
    QCheckBox* jpg() const { return jpg_; }
    QCheckBox* gif() const { return gif_; }
    QPushButton* closeButton() const { return close_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    ks::WorkState& state_;
    QCheckBox* bmp_;
    QCheckBox* jpg_;
    QCheckBox* gif_;
    QPushButton* close_;
};

}  // namespace ui
