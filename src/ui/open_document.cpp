/*
 * Makes the path absolute, then gives it to the function set through DocumentOpener or, when none
 * is set, to the desktop's launcher.
 */
#include "ui/open_document.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <system_error>

namespace ui {

std::function<bool(const QString& path)>& DocumentOpener() {
    static std::function<bool(const QString&)> opener;
    return opener;
}

bool OpenDocument(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    // When the absolute path cannot be worked out, the path goes on as given.
    const QString path = QString::fromStdString((ec ? file : full).string());
    if (DocumentOpener()) return DocumentOpener()(path);
    // The offscreen platform reports success it cannot have.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace ui
