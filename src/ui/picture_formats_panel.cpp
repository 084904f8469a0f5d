/*
 * Keeps three check boxes in step with the picture format flags of the shared work state. Open
 * copies the flags into the boxes, and each toggle writes its flag back at once. There is nothing
 * to confirm or cancel, so OK and Escape both just hide the panel.
 */
#include "ui/picture_formats_panel.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

PictureFormatsPanel::PictureFormatsPanel(ks::WorkState& state, QWidget* parent)
    : QFrame(parent), state_(state) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QString::fromUtf8("Графические форматы генерируемых картинок"), this));
    bmp_ = new QCheckBox(QStringLiteral("BMP"), this);
    jpg_ = new QCheckBox(QStringLiteral("JPG"), this);
    gif_ = new QCheckBox(QStringLiteral("GIF"), this);
    close_ = new QPushButton(QStringLiteral("OK"), this);
    for (QWidget* w : {static_cast<QWidget*>(bmp_), static_cast<QWidget*>(jpg_),
                       static_cast<QWidget*>(gif_), static_cast<QWidget*>(close_)})
        layout->addWidget(w);
    connect(bmp_, &QCheckBox::toggled, this, [this](bool on) { state_.pictureFormats.bmp = on; });
    connect(jpg_, &QCheckBox::toggled, this, [this](bool on) { state_.pictureFormats.jpg = on; });
    connect(gif_, &QCheckBox::toggled, this, [this](bool on) { state_.pictureFormats.gif = on; });
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    adjustSize();
    // An explicitly hidden child stays hidden when its parent is shown, so the panel appears only
    // through Open.
    hide();
}

void PictureFormatsPanel::Open() {
    // If this changes a box, toggled writes back the value just read, so the state stays as it
    // was.
    bmp_->setChecked(state_.pictureFormats.bmp);
    jpg_->setChecked(state_.pictureFormats.jpg);
    gif_->setChecked(state_.pictureFormats.gif);
    show();
    raise();
    bmp_->setFocus();
}

void PictureFormatsPanel::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        hide();
        // Returning here keeps Escape from going on to the parent widget.
        return;
    }
    QFrame::keyPressEvent(e);
}

}  // namespace ui
