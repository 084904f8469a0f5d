// The yardstick of the workstation's start-up: an empty Qt program built the
// same way (the same libraries, the same build), showing one main window with
// a menu bar.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QString::fromUtf8("Файл"));
    window.setCentralWidget(new QLabel(QString::fromUtf8("Пусто")));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
