// The window "Архив градуировок": the blocks of the active calibration file,
// the entries and conditions of the selected block, and the commands on
// them. The model and the file are calib's; the window binds the controls.
#pragma once

#include <QWidget>
#include <vector>

#include "calib/calibration.h"
#include "calib/calibration_archive.h"
#include "core/prompts.h"
#include "core/work_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace ui {

class CalibrationArchiveWindow : public QWidget {
    Q_OBJECT
  public:
    CalibrationArchiveWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // ShowCalibrationArchive: the active file read anew, its first block (or
    // the one selected) shown, the modified flags cleared.
    void Reload();
    // SaveCalibrationFile with the window's edits; the window then shows the
    // file as saved.
    void Save();

    bool Modified() const { return blockModified_ || fileModified_; }
    const ks::ArchiveTable& Table() const { return table_; }

  signals:
    // The "?" button.
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    enum class Mode { Normal, ScaleArea, ScaleConcentration, Total, Coefficients };

    void Load(int block);
    void NormalMode();
    void FillBlocks();
    void FillEntries();
    void FillAttributes();
    void SetRowStatus(int row);
    int CurrentRow() const;
    void Changed();
    void OnBlockClicked(int row);
    void OnDeleteBlock();
    void OnChooseFile();
    void OnEntryChanged(QTableWidgetItem* item);
    void OnAttributeChanged(QTableWidgetItem* item);
    void OnAttributeClicked(int row, int column);
    void OnChoice(int index);
    void OnRowCommand(char command);
    void OpenInput(Mode mode);
    void OnInput();
    void OnCoefficients();
    void OnBack();
    void AskOnLeave();
    void HideChoice();

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    ks::ArchiveLists lists_;
    ks::ArchiveFile file_;
    std::vector<ks::ArchiveBlockItem> items_;  // the blocks the list shows
    int selected_ = -1;
    ks::ArchiveTable table_;
    ks::ArchiveAttributes attributes_;
    bool blockModified_ = false;
    bool fileModified_ = false;
    Mode mode_ = Mode::Normal;
    int inputRow_ = 0;  // the row "S*" and "C*" were given on
    int choiceRow_ = -1;
    bool filling_ = false;
    int busy_ = 0;
    bool left_ = true;  // not on the screen, or left for another window
    int savedHelpContext_ = 0;

    QTableWidget* blocks_ = nullptr;
    QTableWidget* entries_ = nullptr;
    QTableWidget* attributesGrid_ = nullptr;
    QComboBox* choice_ = nullptr;
    QWidget* commandRow_ = nullptr;
    QLabel* inputLabel_ = nullptr;
    QLineEdit* input_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* limits_ = nullptr;
};

}  // namespace ui
