// ks600t: the workstation. The program folder is the current directory.
#include <QApplication>
#include <memory>

#include "core/work_state.h"
#include "ui/main_window.h"
#include "ui/qt_prompts.h"
#include "ui/windows.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8("DE-6. Обработка."));
    // The standard dialogs speak Russian like the rest of the program.
    ui::InstallQtRussian();

    auto state = std::make_unique<ks::WorkState>();
    ui::QtPrompts prompts;
    ui::MainWindow mainWindow(*state, prompts);
    if (!mainWindow.HoldsFolder()) return 1;
    prompts.SetParent(&mainWindow);
    const auto windows = ui::CreateSecondaryWindows(*state, &mainWindow);
    mainWindow.AttachWindows(windows.get());

    mainWindow.show();
    const int rc = app.exec();
    mainWindow.AttachWindows(nullptr);
    return rc;
}
