// The window "Параметры обработки": the parameter table, methods, channel
// binding and the active calibration. What it shows comes from the methods
// module; it only forwards the analyst's edits and choices there.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/prompts.h"
#include "core/work_state.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace ui {

class ParametersWindow : public QWidget {
    Q_OBJECT
  public:
    ParametersWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);
    ~ParametersWindow() override;
    // Fills the tables from the work state.
    void Refresh();

  signals:
    // The "?" button.
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;

  private:
    friend class ParameterDelegate;

    template <class F>
    void Run(F&& handler);
    void RefreshAll();
    // The window's width at which both columns show whole.
    int FittingWidth() const;
    void ShowMethodName();
    void OnParameterClicked(int row);
    void OnItemChanged(QTableWidgetItem* item);
    void OnEditorText(int row, const QString& text);
    void OnNameEntered(const QString& text);
    void OnChoice(int index);
    void OnSaveMethod();
    // "Подобрать параметры": the proposal asked about, then applied.
    void OnProposeParameters();
    void OnChooseMethod();
    void OnChannelClicked(int row);
    void OnBindToggled(bool on);
    void OnChooseCalibration();
    void HideChoice();

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    QTableWidget* parameters_ = nullptr;
    QComboBox* choice_ = nullptr;
    QTableWidget* channels_ = nullptr;
    QPushButton* bind_ = nullptr;
    QPushButton* propose_ = nullptr;
    QLabel* calibrationName_ = nullptr;

    bool filling_ = false;       // the tables are being filled, not edited
    bool enteringName_ = false;  // "Записать методику" waits for a name
    int choiceRow_ = -1;         // the row the drop-down list stands over
    int busy_ = 0;               // a handler runs (its dialogs may be open)
    bool reprocessing_ = false;
    QPointer<QWidget> nameEditor_;  // the editor the new name is typed into
};

}  // namespace ui
