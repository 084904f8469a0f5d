// The window "Паспорт хроматограммы": the passport rows of the current
// chromatogram in a two-column table, drop-down lists for the rows chosen
// from list files, text editing of the others, the model passport buttons,
// and the question to save a changed passport when the window is left.
#pragma once

#include <QWidget>

#include "core/prompts.h"
#include "core/work_state.h"
#include "methods/passport.h"

class QComboBox;
class QTableWidget;
class QTableWidgetItem;

namespace ui {

class PassportWindow : public QWidget {
    Q_OBJECT
  public:
    PassportWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // Fills the table from the current chromatogram (errors are shown).
    void Refresh();
    // After a load: only a window on the screen needs its table now; a
    // hidden one refreshes when it is activated.
    void RefreshIfShown();

    const ks::Passport& Rows() const { return rows_; }

  signals:
    // The "?" button.
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;

  private:
    friend class PassportDelegate;

    void Fill();
    void OnCellClicked(int row, int column);
    void OnChoice(int index);
    void OnItemChanged(QTableWidgetItem* item);
    void OnText(int row, const QString& text);
    void OnMakeModel();
    void OnApplyModel();
    void AskToSave();
    void HideChoice();

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    ks::Passport rows_;
    QTableWidget* table_ = nullptr;
    QComboBox* choice_ = nullptr;
    int choiceRow_ = -1;
    bool filling_ = false;
    int busy_ = 0;  // own dialogs are open: not a real deactivation
};

}  // namespace ui
