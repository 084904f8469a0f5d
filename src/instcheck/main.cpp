// instcheck: checks an installation against its list "ks.dat" in the current folder.
#include <QApplication>
#include <QDir>

#include "check_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(instcheck::ApplicationTitle());
    instcheck::CheckWindow window(QDir::currentPath());
    window.show();
    return app.exec();
}
