#include "ui/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

#include "ui/qt_text.h"

namespace ui {

namespace {
QString Title() {
    return QApplication::applicationName();
}

// Once a box closes the keyboard goes back to the window that asked, not to
// whichever window the platform picks (the main window, for a window of it).
// A question asked as the analyst leaves the window lets him go.
class FocusReturns {
  public:
    explicit FocusReturns(QWidget* asker)
        : asker_(asker && asker->isActiveWindow() ? asker->window() : nullptr) {}
    ~FocusReturns() {
        if (asker_ && asker_->isVisible()) asker_->activateWindow();
    }
    FocusReturns(const FocusReturns&) = delete;
    FocusReturns& operator=(const FocusReturns&) = delete;

  private:
    QPointer<QWidget> asker_;
};
}  // namespace

void QtPrompts::Info(const std::string& text) {
    const FocusReturns back(parent_);
    QMessageBox::information(parent_, Title(), Q(text), QMessageBox::Ok);
}

void QtPrompts::Warning(const std::string& text) {
    const FocusReturns back(parent_);
    QMessageBox::warning(parent_, Title(), Q(text), QMessageBox::Ok);
}

bool QtPrompts::Confirm(const std::string& text) {
    const FocusReturns back(parent_);
    return QMessageBox::question(parent_, Title(), Q(text), QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) != QMessageBox::Cancel;
}

std::optional<std::string> QtPrompts::ChooseFile(const std::string& title, const std::string& mask,
                                                 const std::string& folder) {
    const FocusReturns back(parent_);
    const QString m = Q(mask);
    const QString name =
        QFileDialog::getOpenFileName(parent_, Q(title), Q(folder), m + " (" + m + ")");
    if (name.isEmpty()) return std::nullopt;
    return Cp(name);
}

bool InstallQtRussian() {
    static QTranslator translator;
    if (!translator.isEmpty()) return true;
    if (!translator.load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

}  // namespace ui
