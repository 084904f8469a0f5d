// The windows "Поверка хроматографа по методу X" and "... по методу Y": at
// every activation they compute the verification from the table file, show
// it and write "poverka" (verify/verification); "Печать протокола поверки"
// prints that file.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "verify/verification.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace ui {

class VerificationWindow : public QWidget {
    Q_OBJECT
  public:
    enum class Method { X, Y };
    VerificationWindow(Method method, ks::WorkState& state, ks::Prompts& prompts,
                       QWidget* parent = nullptr);

    // What activation does: reads the table file, fills the window, writes
    // "poverka" ("Мало пиков" / "Мало хроматограмм" when there are too few rows).
    void Recompute();
    void PrintProtocol();

    Method method() const { return method_; }
    QTableWidget* grid() const { return grid_; }
    QLabel* titleLabel() const { return title_; }
    const std::vector<QLabel*>& deviationLabels() const { return labels_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* helpButton() const { return help_; }
    QLabel* statusLabel() const { return status_; }

    QSize sizeHint() const override;

  signals:
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;

  private:
    void Show(const ks::Verification& v);
    int HelpContext() const;

    Method method_;
    ks::WorkState& state_;
    ks::Prompts& prompts_;
    QLabel* title_;
    QTableWidget* grid_;
    std::vector<QLabel*> labels_;
    QPushButton* print_;
    QPushButton* help_;
    QLabel* status_;
    int savedHelpContext_ = 0;
    int busy_ = 0;
    // The window's own box took the activation: getting it back is no new
    // activation (or "Мало пиков" would come back for ever).
    bool backFromOwnBox_ = false;
};

}  // namespace ui
