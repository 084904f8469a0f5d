#include "ui/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/qt_text.h"

namespace ui {

namespace {
QString Title() {
    return QApplication::applicationName();
}
}  // namespace

void QtPrompts::Info(const std::string& text) {
    QMessageBox::information(parent_, Title(), Q(text), QMessageBox::Ok);
}

void QtPrompts::Warning(const std::string& text) {
    QMessageBox::warning(parent_, Title(), Q(text), QMessageBox::Ok);
}

bool QtPrompts::Confirm(const std::string& text) {
    return QMessageBox::warning(parent_, Title(), Q(text), QMessageBox::Ok | QMessageBox::Cancel) !=
           QMessageBox::Cancel;
}

std::optional<std::string> QtPrompts::ChooseFile(const std::string& title, const std::string& mask,
                                                 const std::string& folder) {
    const QString m = Q(mask);
    const QString name =
        QFileDialog::getOpenFileName(parent_, Q(title), Q(folder), m + " (" + m + ")");
    if (name.isEmpty()) return std::nullopt;
    return Cp(name);
}

}  // namespace ui
