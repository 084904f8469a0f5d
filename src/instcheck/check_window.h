// The checker's one window: the table of listed files and the verdict in the
// caption. The check runs when the window is created.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QTableWidget;

namespace instcheck {

// The application title, also the caption of the error box.
QString ApplicationTitle();
// The window caption before the check adds its verdict.
QString WindowCaption();

class CheckWindow : public QWidget {
    Q_OBJECT
  public:
    // Shows a failure to the user; the default is the standard error box.
    using MessageFn = std::function<void(const QString&)>;

    explicit CheckWindow(const QString& startFolder, MessageFn message = {},
                         QWidget* parent = nullptr);

    QTableWidget* Table() const { return table_; }

  private:
    QTableWidget* table_;
};

}  // namespace instcheck
