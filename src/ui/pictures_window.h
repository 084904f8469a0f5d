// The window "Изображения": shows a picture of the documents folder, and the
// picture copy of the view behind the picture files.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "view/picture_files.h"

class QLabel;
class QPushButton;

namespace ui {

// The picture of the view in the window's image (ks::CapturePicture).
ks::RgbImage CapturePicture(const QImage& paintArea, const ks::WorkState& state);

// The peak table build's picture: "fig.*" of the chosen formats, with the
// hourglass while it is encoded. Throws IoError.
void SavePictureOfView(const QImage& paintArea, const ks::WorkState& state);

// "Запись изображения в файл (Z)": the next running number; returns the
// files written. Throws IoError.
std::vector<std::filesystem::path> SaveNumberedPictureOfView(const QImage& paintArea,
                                                             const ks::WorkState& state);

class PicturesWindow : public QWidget {
    Q_OBJECT
  public:
    PicturesWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // "Выбор и загрузка (F3)": the file dialog on the documents folder, then
    // the chosen picture.
    void ChooseAndLoad();
    // Shows a picture file; false (and a warning) when it cannot be read.
    bool Load(const QString& path);

    QLabel* pictureArea() const { return picture_; }
    QPushButton* loadButton() const { return load_; }
    QPushButton* helpButton() const { return help_; }

  signals:
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    ks::WorkState& state_;
    ks::Prompts& prompts_;
    QLabel* picture_;
    QPushButton* load_;
    QPushButton* help_;
    int savedHelpContext_ = 10;
};

}  // namespace ui
