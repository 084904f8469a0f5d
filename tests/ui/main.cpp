// GUI tests: the real windows under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/qt_prompts.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The standard dialogs as the program shows them.
    ui::InstallQtRussian();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
