/*
 * Turns the image of the view into pictures saved by the ks functions, and shows picture files in
 * a window of its own. The saving functions convert the image to 32-bit RGB and pass it on as a
 * size plus a pixel reader. The window loads files through ChooseAndLoad and Load, and while it is
 * active it puts its own help context into the shared work state.
 */
#include "ui/pictures_window.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <filesystem>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "ui/guard.h"
#include "ui/qt_text.h"
#include "view/table_picture.h"

namespace ui {

namespace {

// The hourglass while pictures are encoded; restored however the work ends.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString FsText(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The pixels of the window's image, converted to 32-bit RGB.
ks::PaintArea PaintAreaOf(const QImage& rgb32) {
    // The reader holds a reference to the image, not a copy, so rgb32 must outlive the returned
    // PaintArea. The callers keep it in a local variable until the ks call has returned.
    return {rgb32.width(), rgb32.height(), [&rgb32](int x, int y) {
                const QRgb c = rgb32.pixel(x, y);
                return ks::Color{static_cast<std::uint8_t>(qRed(c)),
                                 static_cast<std::uint8_t>(qGreen(c)),
                                 static_cast<std::uint8_t>(qBlue(c))};
            }};
}

}  // namespace

ks::RgbImage CapturePicture(const QImage& paintArea, const ks::WorkState& state) {
    const QImage rgb = paintArea.convertToFormat(QImage::Format_RGB32);
    return ks::CapturePicture(PaintAreaOf(rgb), state);
}

void SavePictureOfView(const QImage& paintArea, const ks::WorkState& state) {
    const QImage rgb = paintArea.convertToFormat(QImage::Format_RGB32);
    WaitCursor wait;
    ks::SaveTableBuildPicture(state, PaintAreaOf(rgb));
}

std::vector<std::filesystem::path> SaveNumberedPictureOfView(const QImage& paintArea,
                                                             const ks::WorkState& state) {
    // The picture is captured before the wait cursor appears; the cursor covers only the saving.
    const ks::RgbImage picture = CapturePicture(paintArea, state);
    WaitCursor wait;
    return ks::SaveNumberedPicture(state, picture);
}

PicturesWindow::PicturesWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(QString::fromUtf8("Изображения"));
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_->setBackgroundRole(QPalette::Base);
    picture_->setAutoFillBackground(true);
    load_ = new QPushButton(QString::fromUtf8("Выбор и загрузка (F3)"), this);
    help_ = new QPushButton(QStringLiteral("?"), this);
    help_->setObjectName("help");
    help_->setToolTip(QString::fromUtf8("Подсказка (F1)"));
    load_->adjustSize();
    help_->resize(25, load_->height());

    // The decorative picture shipped with the templates.
    for (const std::filesystem::path& folder : {ks::DocFolder(state), state.programFolder}) {
        const std::filesystem::path m4 = folder / "m4.jpg";
        std::error_code ec;
        // With the error code overload an unreadable folder counts as "no file" and does not throw
        // from the constructor.
        if (std::filesystem::is_regular_file(m4, ec)) {
            picture_->setPixmap(QPixmap(FsText(m4)));
            break;
        }
    }

    connect(load_, &QPushButton::clicked, this, [this] { ChooseAndLoad(); });
    connect(help_, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] { ChooseAndLoad(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit HelpRequested(); });
    resize(480, 400);
}

void PicturesWindow::ChooseAndLoad() {
    Guarded(this, [&] {
        const auto chosen = prompts_.ChooseFile("Загрузка изображений"_cp, "*.BMP *.JPG *.GIF",
                                                ks::CpName(state_.documentsFolder));
        if (chosen) Load(Q(*chosen));
    });
}

bool PicturesWindow::Load(const QString& path) {
    const QPixmap pixmap(path);
    // A file that cannot be read as an image leaves the previous picture and title in place.
    if (pixmap.isNull()) {
        prompts_.Warning("Не удалось загрузить изображение "_cp + Cp(path));
        return false;
    }
    picture_->setPixmap(pixmap);
    // The caption names the file as it stands in the documents folder.
    const QString folder = FsText(std::filesystem::absolute(state_.documentsFolder)) + "/";
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // folder ends in a slash, so a sibling such as docs2 is not taken for docs. With folder
    // /d/docs/ the file /d/docs/a/b.jpg is named a/b.jpg; a file elsewhere gets its bare name.
    const QString name =
        absolute.startsWith(folder) ? absolute.mid(folder.size()) : QFileInfo(path).fileName();
    // Only the first 16 characters go into the title: chromatogram_0012.jpg becomes
    // chromatogram_001.
    setWindowTitle(QString::fromUtf8("Изображения. Файл ") + name.left(16));
    return true;
}

bool PicturesWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        savedHelpContext_ = state_.helpContext;
        state_.helpContext = ks::help::kPictures;
    } else if (e->type() == QEvent::WindowDeactivate) {
        // Restores the saved context only while this window's own is still in force, so a context
        // set by other code is not overwritten.
        if (state_.helpContext == ks::help::kPictures) state_.helpContext = savedHelpContext_;
    }
    return QWidget::event(e);
}

void PicturesWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // At 480 by 400 the picture gets 449 by 334 and ends at y = 342, above the buttons at 368. The
    // lower limit of 0 keeps a very small window from giving negative sizes.
    picture_->setGeometry(8, 8, std::max(0, width() - 31), std::max(0, height() - 66));
    load_->move(8, height() - 32);
    help_->move(width() - 40, height() - 32);
}

}  // namespace ui
