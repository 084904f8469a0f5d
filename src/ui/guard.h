// Every event handler runs through Guarded: a file error aborts the command
// and is shown in the standard message box; what was changed before stays.
#pragma once

#include <QMessageBox>
#include <QWidget>
#include <exception>
#include <functional>

#include "core/io_error.h"
#include "ui/qt_text.h"

namespace ui {

// Test hook: when set, errors go here instead of a message box.
inline std::function<void(const QString&)>& ErrorSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

// Counts a window's own dialogs while they are open: the focus they take
// away is no signal for the window's leave handling.
class BusyScope {
  public:
    explicit BusyScope(int& n) : n_(n) { ++n_; }
    ~BusyScope() { --n_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    int& n_;
};

template <class F>
void Guarded(QWidget* parent, F&& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const ks::IoError& e) {
        message = Q(e.what());
    } catch (const std::exception& e) {
        message = QString::fromUtf8("Ошибка: ") + QString::fromLocal8Bit(e.what());
    }
    if (ErrorSink())
        ErrorSink()(message);
    else
        QMessageBox::critical(parent, QString::fromUtf8("Ошибка"), message);
}

}  // namespace ui
